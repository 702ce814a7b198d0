// Loads the built plug-ins once per test program, exports scenes through them and checks what
// both plug-ins share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charfile/tce_file.h"
#include "exporters/host/export_plugin.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/plugin_classes.h"
#include "platform/modelhost/scene_file.h"

namespace tervalo::exporters::testing {

inline const std::string kMeshwrightPath = std::string(TERVALO_BIN_DIR) + "/meshwright.dle";
inline const std::string kGaitwrightPath = std::string(TERVALO_BIN_DIR) + "/gaitwright.dle";

// The loaded plug-ins (each loaded on first use, kept for the whole test program).
ExportPlugin& Meshwright();
ExportPlugin& Gaitwright();

// A scene from the body of a scene file (what follows the format and version members).
std::unique_ptr<modelhost::MemoryScene> SceneFrom(const std::string& body);

// What one export through a plug-in gave the host: the result, its log and its progress bar.
struct PluginRun {
  int result = 0;
  std::vector<std::string> log;
  std::vector<int> progress;
  std::string progressTitle;
};

// Exports scene through plugin to fileName, after removing it and dumpPath. Checks that the
// plug-in balanced its progress bar, handed back every host resource it took and deleted none
// it does not own.
void RunThroughPlugin(ExportPlugin& plugin, modelhost::MemoryScene& scene,
                      const std::string& fileName, const std::string& dumpPath,
                      modelhost::DWORD options, std::function<bool()> cancel, PluginRun* out);

struct Exported : PluginRun {
  std::vector<std::uint8_t> bytes;  // the TCE file
  std::string dump;                 // the "(TCE).txt" file
  TceDocument doc;                  // bytes parsed back
  std::string parseError;
};

// Exports scene to fileName (in the test's folder, old files removed first) and reads both
// files back. Checks that the plug-in handed back every host resource it took.
Exported ExportScene(modelhost::MemoryScene& scene, const std::string& fileName,
                     modelhost::DWORD options = 0, std::function<bool()> cancel = {});

bool FileExists(const std::string& path);

// The temporary files (".tmp" in their names) in the current folder.
std::vector<std::string> TemporaryFilesHere();

// The class descriptor of the frame both plug-ins share, with the plug-in's own names and id.
void ExpectClassDescriptor(modelhost::ClassDesc& desc, const char* className,
                           modelhost::Class_ID classId, const char* category,
                           const char* internalName);

// The scene-export methods of the frame both plug-ins share, with the plug-in's own extension
// and descriptions.
void ExpectSceneExportMethods(modelhost::SceneExport& exporter, const char* extension,
                              const char* longDesc, const char* shortDesc);

}  // namespace tervalo::exporters::testing
