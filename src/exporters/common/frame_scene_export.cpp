/*
 * Supplies the file extension and the descriptive texts from ThisPlugin; the extension is stored
 * there directly, while the texts are string numbers resolved through GetString.
 */
#include "exporters/common/frame_scene_export.h"

#include "exporters/common/plugin_definition.h"
#include "exporters/common/string_table.h"

namespace tervalo::exporters {

const modelhost::TCHAR* FrameSceneExport::Ext(int n) {
  return n == 0 ? ThisPlugin().extension : "";
}

const modelhost::TCHAR* FrameSceneExport::LongDesc() {
  return GetString(ThisPlugin().longDescString);
}

const modelhost::TCHAR* FrameSceneExport::ShortDesc() {
  return GetString(ThisPlugin().shortDescString);
}

const modelhost::TCHAR* FrameSceneExport::CopyrightMessage() {
  return GetString(ThisPlugin().copyrightString);
}

}  // namespace tervalo::exporters
