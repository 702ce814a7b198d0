// Scene files (JSON) through both export plug-ins, loaded as the host loads them: the scene
// parser first, then Meshwright's and Gaitwright's whole walks (nodes, meshes, materials,
// Physique, key sampling) and their writers, into the scratch folder.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "exporters/host/export_plugin.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/scene_file.h"

namespace tervalo::fuzz {

namespace {

// Gaitwright samples every frame of the range for every bone: proportional work, but a scene
// of a few bytes can ask for millions of frames. Larger scenes are parsed only.
constexpr std::int64_t kMaxSampledNodeFrames = 20000;

exporters::ExportPlugin& Plugin(const char* file) {
  static exporters::ExportPlugin mesh;
  static exporters::ExportPlugin anim;
  exporters::ExportPlugin& plugin = std::string_view(file) == "meshwright.dle" ? mesh : anim;
  if (!plugin.IsLoaded()) {
    std::string error;
    if (!plugin.Load(std::string(TERVALO_BIN_DIR) + "/" + file, &error)) {
      std::fprintf(stderr, "fuzz export: %s\n", error.c_str());
      std::abort();
    }
  }
  return plugin;
}

void Export(modelhost::MemoryScene& scene, const char* plugin, const std::string& target) {
  modelhost::MemoryInterface host(scene);
  std::string error;
  exporters::RunPluginExport(Plugin(plugin), host, target, 0, &error);
  // The plug-ins hand back every host resource they take, on every path.
  if (scene.outstanding != 0 || scene.foreignDeletes != 0) std::abort();
}

}  // namespace

int FuzzExport(const std::uint8_t* data, std::size_t size) {
  QuietMessages();
  std::string error;
  std::unique_ptr<modelhost::MemoryScene> scene = modelhost::ParseSceneText(
      std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!scene) return 0;
  const std::int64_t ticks = std::int64_t{scene->animRange.end} - scene->animRange.start;
  const std::int64_t frames =
      scene->ticksPerFrame > 0 ? ticks / scene->ticksPerFrame + 1 : std::int64_t{1} << 40;
  Export(*scene, "meshwright.dle", ScratchFolder() + "/export.tce");
  if (frames >= 0 &&
      frames * static_cast<std::int64_t>(scene->Nodes().size() + 1) <= kMaxSampledNodeFrames) {
    Export(*scene, "gaitwright.dle", ScratchFolder() + "/export.tae");
  }
  return 0;
}

}  // namespace tervalo::fuzz
