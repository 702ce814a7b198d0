// The scene-export methods both plug-ins share; a plug-in derives from it and adds DoExport.
#pragma once

#include "platform/modelhost/plugin_classes.h"

namespace tervalo::exporters {

// The author text of both plug-ins.
inline constexpr const char* kAuthorName = "Tervalo Character Tools";
// 210: version 2.10.
inline constexpr unsigned int kExporterVersion = 210;

class FrameSceneExport : public modelhost::SceneExport {
 public:
  int ExtCount() override { return 1; }
  // The plug-in's extension for n = 0, an empty text for any other n.
  const modelhost::TCHAR* Ext(int n) override;
  const modelhost::TCHAR* LongDesc() override;
  const modelhost::TCHAR* ShortDesc() override;
  const modelhost::TCHAR* AuthorName() override { return kAuthorName; }
  const modelhost::TCHAR* CopyrightMessage() override;
  const modelhost::TCHAR* OtherMessage1() override { return ""; }
  const modelhost::TCHAR* OtherMessage2() override { return ""; }
  unsigned int Version() override { return kExporterVersion; }
  void ShowAbout(modelhost::HWND) override {}
  // No option is claimed, whatever is asked; DoExport still honours SCENE_EXPORT_SELECTED.
  modelhost::BOOL SupportsOptions(int, modelhost::DWORD) override { return modelhost::FALSE; }
};

}  // namespace tervalo::exporters
