// The save faults through both plug-ins: whatever stops an export from replacing its file
// (a full disk, a read-only or non-regular target) leaves the old file as it was, and a
// successful export keeps a link a link and a private file private.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "exporters/host/export_plugin.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/memory_scene.h"
#include "plugin_fixture.h"
#include "support/save_faults.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;

std::unique_ptr<MemoryScene> Skeleton() {
  return testing::SceneFrom(R"("animationRange": [0, 3], "nodes": [
      {"name": "Bip01", "object": "biped",
       "keys": {"position": [{"frame": 0, "value": [0, 0, 0]}, {"frame": 3, "value": [0, 1, 0]}]}},
      {"name": "Box", "parent": "Bip01",
       "object": {"type": "mesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
                  "faces": [[0, 1, 2]]}}])");
}

void ExpectFaultsThrough(ExportPlugin& plugin, const char* fileName) {
  auto scene = Skeleton();
  ASSERT_TRUE(scene);
  ::tervalo::testing::SaveUnderTest save{[&](const std::string& path) {
                                           MemoryInterface host(*scene);
                                           std::string error;
                                           return RunPluginExport(plugin, host, path, 0, &error) ==
                                                  1;
                                         },
                                         fileName, /*hookReaches=*/false};
  ::tervalo::testing::ExpectSaveFaultsKeepOldFiles(save);
}

TEST(ExportSaveFaults, Meshwright) { ExpectFaultsThrough(testing::Meshwright(), "faults.tce"); }
TEST(ExportSaveFaults, Gaitwright) { ExpectFaultsThrough(testing::Gaitwright(), "faults.tae"); }

}  // namespace
}  // namespace tervalo::exporters
