/*
 * Answers the host's questions about the plug-in class from ThisPlugin, looking up the class name
 * and category by string number on each call.
 */
#include "exporters/common/exporter_class_desc.h"

#include "exporters/common/plugin_definition.h"
#include "exporters/common/plugin_entry.h"
#include "exporters/common/string_table.h"

namespace tervalo::exporters {
namespace {

ExporterClassDesc gClassDesc;

}  // namespace

// The loading flag is ignored. The factory's result is a SceneExport pointer before it becomes
// void*, so it has to be cast back to that type.
void* ExporterClassDesc::Create(modelhost::BOOL) { return ThisPlugin().createExporter(); }

const modelhost::TCHAR* ExporterClassDesc::ClassName() {
  return GetString(ThisPlugin().classNameString);
}

modelhost::Class_ID ExporterClassDesc::ClassID() { return ThisPlugin().classId; }

const modelhost::TCHAR* ExporterClassDesc::Category() {
  return GetString(ThisPlugin().categoryString);
}

const modelhost::TCHAR* ExporterClassDesc::InternalName() { return ThisPlugin().internalName; }

modelhost::HINSTANCE ExporterClassDesc::HInstance() { return ModuleHandle(); }

ExporterClassDesc& TheClassDesc() { return gClassDesc; }

}  // namespace tervalo::exporters
