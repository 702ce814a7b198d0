// The plug-in library's entry point and the four functions the host looks up by name. The
// library's loader calls PluginEntry on load (kProcessAttach) and unload (kProcessDetach).
#pragma once

#include "platform/modelhost/host_types.h"
#include "platform/modelhost/plugin_classes.h"

namespace tervalo::exporters {

inline constexpr modelhost::ULONG kProcessDetach = 0;
inline constexpr modelhost::ULONG kProcessAttach = 1;

// Stores module as the plug-in's handle on every call; on the first call only, sets up the
// host's custom controls and the common controls. Always TRUE.
modelhost::BOOL PluginEntry(modelhost::HINSTANCE module, modelhost::ULONG reason);

// The handle stored by PluginEntry (the library's load address), null before the first call.
modelhost::HINSTANCE ModuleHandle();

}  // namespace tervalo::exporters

// Exported by name, in this order; every other symbol of a plug-in is hidden.
#define TERVALO_PLUGIN_API extern "C" __attribute__((visibility("default")))

// The plug-in's description (string 1, or the plug-in's fallback text).
TERVALO_PLUGIN_API const tervalo::modelhost::TCHAR* LibDescription();
// 1: each plug-in holds one class.
TERVALO_PLUGIN_API int LibNumberClasses();
// The class descriptor for i = 0, null for any other i. Owned by the library.
TERVALO_PLUGIN_API tervalo::modelhost::ClassDesc* LibClassDesc(int i);
// kPluginApiVersion (203163392).
TERVALO_PLUGIN_API tervalo::modelhost::ULONG LibVersion();
