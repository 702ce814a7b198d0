// Export and scene-reading cost against the scene's size: a Biped chain (every bone under the
// one before, the deepest tree a scene of n nodes can have) through both plug-ins, the scene file
// reader over flat scenes, and the world-matrix walk the samplers do, cached against a plain
// walk up the parent chain. Time per node-frame should not grow with the node count.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "exporters/host/export_plugin.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/memory_scene.h"
#include "platform/modelhost/scene_file.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;

ExportPlugin& Plugin(const char* file) {
  static ExportPlugin mesh;
  static ExportPlugin anim;
  ExportPlugin& plugin = std::string(file) == "meshwright.dle" ? mesh : anim;
  if (!plugin.IsLoaded()) {
    std::string error;
    if (!plugin.Load(std::string(TERVALO_BIN_DIR) + "/" + file, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
  }
  return plugin;
}

std::string OutputFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/bench_exporters.XXXXXX";
    return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
  }();
  return folder;
}

// bones Biped bones in one chain, each turning about its own axis over frames frames, and one
// skinned mesh whose vertex i is rigid to bone i.
std::unique_ptr<MemoryScene> Chain(int bones, int frames) {
  auto scene = std::make_unique<MemoryScene>();
  scene->animRange = Interval{0, frames * scene->ticksPerFrame};
  Mesh box;
  box.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  box.faces.resize(1);
  box.faces[0].v[0] = 0;
  box.faces[0].v[1] = 1;
  box.faces[0].v[2] = 2;
  MemoryNode* parent = nullptr;
  std::vector<MemoryNode*> chain;
  for (int i = 0; i < bones; ++i) {
    MemoryNode* bone = scene->AddNode("Bip01 b" + std::to_string(i), parent);
    bone->object = scene->AddObject(ObjectKind::kBiped, box);
    bone->transform.position = Point3(0, 0, 1);
    bone->transform.rotationKeys = {{0, Quat()},
                                    {scene->animRange.end, QFromAngAxis(0.5f, Point3(0, 0, 1))}};
    chain.push_back(bone);
    parent = bone;
  }
  Mesh skin;
  for (int i = 0; i < bones; ++i) skin.verts.push_back(Point3(0, 0, static_cast<float>(i)));
  MemoryNode* body = scene->AddNode("body");
  body->object = scene->AddObject(ObjectKind::kMesh, skin);
  MemoryModifier* physique = scene->AddModifier(kPhysiqueClassId);
  for (MemoryNode* bone : chain) {
    PhysiqueVertex v;
    v.kind = PhysiqueVertex::Kind::kRigid;
    v.links = {{bone, 1.0f}};
    physique->vertices.push_back(v);
  }
  body->AddModifier(physique);
  return scene;
}

void Export(benchmark::State& state, const char* pluginFile, const char* extension) {
  const int bones = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  auto scene = Chain(bones, frames);
  const std::string target = OutputFolder() + "/chain" + extension;
  for (auto _ : state) {
    MemoryInterface host(*scene);
    std::string error;
    if (RunPluginExport(Plugin(pluginFile), host, target, 0, &error) != 1) {
      state.SkipWithError((error + (host.log.empty() ? "" : host.log[0])).c_str());
      break;
    }
  }
  state.counters["node_frames"] = benchmark::Counter(
      static_cast<double>(bones) * (frames + 1),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GaitwrightChain(benchmark::State& state) { Export(state, "gaitwright.dle", ".tae"); }
BENCHMARK(BM_GaitwrightChain)
    ->Args({100, 10})
    ->Args({1000, 10})
    ->Args({10000, 10})
    ->Args({1000, 1})
    ->Args({1000, 100})
    ->Args({10000, 30})
    ->Unit(benchmark::kMillisecond);

void BM_MeshwrightChain(benchmark::State& state) { Export(state, "meshwright.dle", ".tce"); }
BENCHMARK(BM_MeshwrightChain)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({50000, 0})
    ->Unit(benchmark::kMillisecond);

void BM_ReadFlatScene(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  std::string text = "{\"format\": \"tervalo-scene\", \"version\": 1, \"nodes\": [";
  for (int i = 0; i < nodes; ++i) {
    text += (i == 0 ? "" : ", ") + std::string("{\"name\": \"n") + std::to_string(i) + "\"}";
  }
  text += "]}";
  for (auto _ : state) {
    std::string error;
    auto scene = ParseSceneText(text, &error);
    if (!scene) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(scene.get());
  }
  state.counters["nodes"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadFlatScene)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The walk the samplers do: every node at every frame, node by node, as the host answers it,
// against the same matrices made by walking up the parent chain on every call.
Matrix3 WorldByParentWalk(MemoryNode* node, TimeValue t) {
  if (node->Parent() == nullptr) return Matrix3();
  return node->transform.MatrixAt(t) * WorldByParentWalk(node->Parent(), t);
}

void ChainWorlds(benchmark::State& state, bool cached) {
  const int bones = static_cast<int>(state.range(0));
  const int frames = 10;
  auto scene = Chain(bones, frames);
  for (auto _ : state) {
    scene->ForgetDerived();
    float sum = 0.0f;
    for (const auto& node : scene->Nodes()) {
      for (int f = 0; f <= frames; ++f) {
        const TimeValue t = f * scene->ticksPerFrame;
        const Matrix3 m = cached ? node->GetNodeTM(t) : WorldByParentWalk(node.get(), t);
        sum += m.GetTrans().z;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["node_frames"] = benchmark::Counter(
      static_cast<double>(scene->Nodes().size()) * (frames + 1),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_ChainWorldsCached(benchmark::State& state) { ChainWorlds(state, true); }
void BM_ChainWorldsParentWalk(benchmark::State& state) { ChainWorlds(state, false); }
BENCHMARK(BM_ChainWorldsCached)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainWorldsParentWalk)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalo::exporters

BENCHMARK_MAIN();
