// What makes one export plug-in different from the other: its string table, class id, names,
// file extension and exporter. Each plug-in defines ThisPlugin(); the shared frame (entry
// functions, class descriptor, scene-export methods) reads it.
#pragma once

#include "platform/modelhost/class_id.h"
#include "platform/modelhost/plugin_classes.h"

namespace tervalo::exporters {

// One string of a plug-in's string table.
struct StringResource {
  int id;
  const char* text;  // UTF-8, shorter than 256 bytes
};

// The language the string tables are written for (Korean).
inline constexpr int kStringTableLanguage = 1042;

struct PluginDefinition {
  const StringResource* strings;
  int stringCount;
  int classNameString;  // ClassName
  int categoryString;   // Category
  int longDescString;   // LongDesc
  int shortDescString;  // ShortDesc
  int copyrightString;  // CopyrightMessage
  int progressTitleString;
  modelhost::Class_ID classId;
  const char* internalName;
  const char* extension;  // Ext(0), without the dot
  // LibDescription when the table has no string 1; null to return none.
  const char* fallbackDescription;
  // A new scene-export object, owned by the caller (the host deletes it).
  modelhost::SceneExport* (*createExporter)();
};

// The plug-in's definition; defined once in each plug-in.
const PluginDefinition& ThisPlugin();

}  // namespace tervalo::exporters
