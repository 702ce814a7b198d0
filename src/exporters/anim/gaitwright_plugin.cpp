#include "exporters/anim/animation_exporter.h"
#include "exporters/common/plugin_definition.h"

namespace tervalo::exporters {
namespace {

const StringResource kStrings[] = {
    {2, "Tervalo Animation Export-Plugin"},
    {6, "Tervalo Animation Export-Plugin"},
    {7, "3D Studio MAX Tervalo Animation Export-Plugin"},
    {8, "Tervalo Animation Export-Plugin"},
    {9, "Copyright (C) Tervalo Character Tools. All rights reserved."},
    {10, "Data Exporting..."},
};

modelhost::SceneExport* CreateAnimationExporter() { return new AnimationExporter(); }

}  // namespace

const PluginDefinition& ThisPlugin() {
  static const PluginDefinition definition{
      kStrings,
      static_cast<int>(sizeof kStrings / sizeof kStrings[0]),
      /*classNameString=*/6,
      /*categoryString=*/2,
      /*longDescString=*/7,
      /*shortDescString=*/8,
      /*copyrightString=*/9,
      /*progressTitleString=*/10,
      modelhost::Class_ID(0x67157325, 0x2D0A4CC9),
      /*internalName=*/"Gaitwright",
      /*extension=*/"tae",
      // The table has no string 1; the host still wants a description.
      /*fallbackDescription=*/"Tervalo Animation Export-Plugin",
      CreateAnimationExporter,
  };
  return definition;
}

}  // namespace tervalo::exporters
