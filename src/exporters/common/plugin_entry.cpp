/*
 * Connects the dynamic loader and the host to one plug-in. The load and unload hooks pass the
 * library's address to PluginEntry, which keeps it for ModuleHandle, and the exported functions
 * answer the host from ThisPlugin's data. String look-ups compare against that handle, so they
 * find nothing until the load hook has run.
 */
#include "exporters/common/plugin_entry.h"

#include <dlfcn.h>

#include "exporters/common/exporter_class_desc.h"
#include "exporters/common/plugin_definition.h"
#include "exporters/common/string_table.h"

namespace tervalo::exporters {
namespace {

modelhost::HINSTANCE gModule = nullptr;
bool gControlsReady = false;

// The library's load address stands for its module handle, as on the original platform.
modelhost::HINSTANCE OwnModule() {
  Dl_info info{};
  // dladdr returns 0 when it cannot match the address to a loaded library; the handle then stays
  // null and GetString returns null.
  if (dladdr(reinterpret_cast<void*>(&OwnModule), &info) == 0) return nullptr;
  return info.dli_fbase;
}

__attribute__((constructor)) void OnLibraryLoad() { PluginEntry(OwnModule(), kProcessAttach); }
__attribute__((destructor)) void OnLibraryUnload() { PluginEntry(OwnModule(), kProcessDetach); }

}  // namespace

modelhost::BOOL PluginEntry(modelhost::HINSTANCE module, modelhost::ULONG) {
  gModule = module;
  // Unloading comes through here too; the flag keeps it from setting up the controls a second
  // time.
  if (!gControlsReady) {
    gControlsReady = true;
    modelhost::InitCustomControls(gModule);
    modelhost::InitCommonControls();
  }
  return modelhost::TRUE;
}

modelhost::HINSTANCE ModuleHandle() { return gModule; }

}  // namespace tervalo::exporters

const tervalo::modelhost::TCHAR* LibDescription() {
  const tervalo::modelhost::TCHAR* text = tervalo::exporters::GetString(1);
  return text != nullptr ? text : tervalo::exporters::ThisPlugin().fallbackDescription;
}

int LibNumberClasses() { return 1; }

tervalo::modelhost::ClassDesc* LibClassDesc(int i) {
  return i == 0 ? &tervalo::exporters::TheClassDesc() : nullptr;
}

tervalo::modelhost::ULONG LibVersion() { return tervalo::modelhost::kPluginApiVersion; }
