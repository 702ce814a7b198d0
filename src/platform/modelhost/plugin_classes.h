// The plug-in side of the host: class descriptors, scene exporters, the host's version that
// plug-ins report, and the control set-up a plug-in library runs when it is loaded.
#pragma once

#include "platform/modelhost/class_id.h"
#include "platform/modelhost/host_types.h"
#include "platform/modelhost/interface.h"

namespace tervalo::modelhost {

// The interface version a plug-in built for this host returns from LibVersion: the host release
// 3100 in the high 16 bits, then 7 and 0 (203163392).
inline constexpr ULONG kPluginApiVersion = 0x0C1C0700;

// Describes one plug-in class: its ids and names, and how to make an instance.
class ClassDesc {
 public:
  virtual ~ClassDesc() = default;
  virtual int IsPublic() = 0;
  // A new instance of the class, owned by the caller; for kSceneExportSuperClassId a
  // SceneExport, deleted through its virtual destructor.
  virtual void* Create(BOOL loading = FALSE) = 0;
  virtual const TCHAR* ClassName() = 0;
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() = 0;
  virtual const TCHAR* Category() = 0;
  virtual const TCHAR* InternalName() { return nullptr; }
  virtual HINSTANCE HInstance() { return nullptr; }
};

// The descriptor base the plug-ins derive from; the methods they do not override answer as
// here.
class ClassDesc2 : public ClassDesc {
 public:
  int IsPublic() override { return 1; }
  const TCHAR* Category() override { return ""; }
};

// A scene exporter. Texts returned stay valid until the next call into the plug-in.
class SceneExport {
 public:
  virtual ~SceneExport() = default;
  virtual int ExtCount() = 0;
  // Extension n without the dot.
  virtual const TCHAR* Ext(int n) = 0;
  virtual const TCHAR* LongDesc() = 0;
  virtual const TCHAR* ShortDesc() = 0;
  virtual const TCHAR* AuthorName() = 0;
  virtual const TCHAR* CopyrightMessage() = 0;
  virtual const TCHAR* OtherMessage1() = 0;
  virtual const TCHAR* OtherMessage2() = 0;
  // Version times 100.
  virtual unsigned int Version() = 0;
  virtual void ShowAbout(HWND window) = 0;
  // Exports the scene to the file name; 1 on success, 0 on failure (reason in the host's log).
  // options bit 0: SCENE_EXPORT_SELECTED.
  virtual int DoExport(const TCHAR* name, ExpInterface* ei, Interface* host,
                       BOOL suppressPrompts = FALSE, DWORD options = 0) = 0;
  virtual BOOL SupportsOptions(int ext, DWORD options) = 0;
};

// Set-up of the host's custom controls and of the common controls for a plug-in library; the
// stand-in host has no controls and only records the calls.
void InitCustomControls(HINSTANCE module);
void InitCommonControls();
// How often each was called in this process, and the module of the last InitCustomControls.
int CustomControlsInitCount();
int CommonControlsInitCount();
HINSTANCE LastCustomControlsModule();

}  // namespace tervalo::modelhost
