// Skinning and pose sampling against their straightforward forms (one 4x4 product per weight
// link, a key scan from key 0), measured in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "anim/pose.h"
#include "anim/skinning.h"
#include "reference_playback.h"
#include "test_characters.h"

namespace tervalo {
namespace {

constexpr int kBones = 30;
constexpr int kVertices = 10000;
constexpr int kKeys = 256;

// 30 posed bones and one 10,000-vertex mesh (the last object) with exactly `links` links per
// vertex.
std::vector<CharacterObject> SkinnedCharacter(int links) {
  testing::RandomCharacterBuilder random(42);
  testing::RandomCharacterShape shape;
  shape.bones = kBones;
  shape.meshes = 1;
  shape.verticesPerMesh = kVertices;
  shape.minLinks = shape.maxLinks = links;
  shape.meshesBetweenBones = false;
  shape.oneRigidMesh = false;
  std::vector<CharacterObject> objects = random.Objects<CharacterObject>(shape);
  for (int i = 0; i < kBones; ++i) {
    objects[i].currentWorld =
        testing::RotationTranslation(random.UnitQuaternion(), random.Uniform(-9, 9),
                                     random.Uniform(-9, 9), random.Uniform(-9, 9));
  }
  return objects;
}

void BM_SkinCached(benchmark::State& state) {
  std::vector<CharacterObject> objects = SkinnedCharacter(static_cast<int>(state.range(0)));
  SkinMatrixCache cache;
  for (auto _ : state) {
    cache.Reset(objects.size());  // a new pose: every bone matrix computed again
    SkinObject(objects, kBones, cache);
    benchmark::DoNotOptimize(objects[kBones].deformedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_SkinPerLink(benchmark::State& state) {
  std::vector<CharacterObject> objects = SkinnedCharacter(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    reference::SkinObject(objects, kBones);
    benchmark::DoNotOptimize(objects[kBones].deformedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

// 30 bones with 256 position and 256 rotation keys, one per frame, sampled at frames spread
// over the range (between keys, so every sample interpolates).
std::vector<CharacterObject> KeyedBones() {
  testing::RandomCharacterBuilder random(7);
  std::vector<CharacterObject> bones(kBones);
  for (CharacterObject& bone : bones) {
    for (int k = 0; k < kKeys; ++k) {
      const float t = static_cast<float>(k);
      bone.positionKeys.push_back(testing::PositionKey(t, random.Uniform(-1, 1), 0, 0));
      bone.rotationKeys.push_back(testing::RotationKey(t, random.UnitQuaternion()));
    }
  }
  return bones;
}

float FrameOf(int i) { return static_cast<float>((i * 97) % (kKeys - 1)) + 0.5f; }

void BM_SampleSearch(benchmark::State& state) {
  std::vector<CharacterObject> bones = KeyedBones();
  int i = 0;
  for (auto _ : state) {
    const float frame = FrameOf(i++);
    for (CharacterObject& bone : bones) {
      benchmark::DoNotOptimize(PoseObject(bone, frame, ViewerVariant()));
    }
  }
  state.SetItemsProcessed(state.iterations() * kBones);
}

void BM_SampleScan(benchmark::State& state) {
  std::vector<CharacterObject> bones = KeyedBones();
  int i = 0;
  for (auto _ : state) {
    const float frame = FrameOf(i++);
    for (CharacterObject& bone : bones) {
      benchmark::DoNotOptimize(reference::PoseLocal(bone.positionKeys, bone.rotationKeys,
                                                    bone.bindLocal, frame, ViewerVariant()));
    }
  }
  state.SetItemsProcessed(state.iterations() * kBones);
}

BENCHMARK(BM_SkinCached)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinPerLink)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleScan)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tervalo

BENCHMARK_MAIN();
