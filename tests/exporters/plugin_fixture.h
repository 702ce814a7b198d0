// Loads the built meshwright.dle once per test program, and exports scenes through it.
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
#include "platform/modelhost/scene_file.h"

namespace tervalo::exporters::testing {

inline const std::string kMeshwrightPath = std::string(TERVALO_BIN_DIR) + "/meshwright.dle";

// The loaded plug-in (loaded on first use, kept for the whole test program).
ExportPlugin& Meshwright();

// A scene from the body of a scene file (what follows the format and version members).
std::unique_ptr<modelhost::MemoryScene> SceneFrom(const std::string& body);

struct Exported {
  int result = 0;
  std::vector<std::string> log;
  std::vector<int> progress;
  std::string progressTitle;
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

}  // namespace tervalo::exporters::testing
