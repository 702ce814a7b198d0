/*
 * Describes the character exporter to the shared plug-in code: its texts, class id, file extension
 * and the function that makes an exporter.
 */
#include "exporters/common/plugin_definition.h"
#include "exporters/mesh/character_exporter.h"

namespace tervalo::exporters {
namespace {

// The definition below picks texts by these ids, not by position; 3 is not used, so 4 is the third
// entry.
const StringResource kStrings[] = {
    {1, "Tervalo Character Export-Plugin"},
    {2, "Tervalo Character Export-Plugin"},
    {4, "3D Studio MAX R3.1 Tervalo Character Export-Plugin"},
    {5, "Tervalo Character Export-Plugin"},
    {6, "Copyright (C) Tervalo Character Tools. All rights reserved."},
    {7, "Data Exporting..."},
};

modelhost::SceneExport* CreateCharacterExporter() { return new CharacterExporter(); }

}  // namespace

const PluginDefinition& ThisPlugin() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const PluginDefinition definition{
      kStrings,
      static_cast<int>(sizeof kStrings / sizeof kStrings[0]),
      /*classNameString=*/1,
      /*categoryString=*/2,
      /*longDescString=*/4,
      /*shortDescString=*/5,
      /*copyrightString=*/6,
      /*progressTitleString=*/7,
      modelhost::Class_ID(0x77A22BD4, 0x30EB3091),
      /*internalName=*/"Tervalo Character Export-Plugin",
      /*extension=*/"tce",
      /*fallbackDescription=*/nullptr,
      CreateCharacterExporter,
  };
  return definition;
}

}  // namespace tervalo::exporters
