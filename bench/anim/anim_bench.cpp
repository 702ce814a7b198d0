// Skinning and pose sampling against their straightforward forms (one 4x4 product per weight
// link, a key scan from key 0), measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef TERVALO_BENCH_CAL3D
#include <cal3d/cal3d.h>
#endif

#include "anim/character_skin.h"
#include "anim/pose.h"
#include "anim/pose_sampler.h"
#include "anim/skinning.h"
#include "reference_playback.h"
#include "test_characters.h"

namespace tervalo {
namespace {

constexpr int kBones = 30;
constexpr int kKeys = 256;

// 30 posed bones and one mesh (the last object) of `vertices` vertices with exactly `links`
// links per vertex: random weights in [0, 1), except that one link has weight 1, as a vertex
// bound rigidly to its bone carries in the character files (and as ozz's one-influence job
// takes it).
std::vector<CharacterObject> SkinnedCharacter(int links, int vertices) {
  testing::RandomCharacterBuilder random(42);
  testing::RandomCharacterShape shape;
  shape.bones = kBones;
  shape.meshes = 1;
  shape.verticesPerMesh = vertices;
  shape.minLinks = shape.maxLinks = links;
  shape.meshesBetweenBones = false;
  shape.oneRigidMesh = false;
  std::vector<CharacterObject> objects = random.Objects<CharacterObject>(shape);
  if (links == 1) {
    for (VertexWeights& weights : objects[kBones].weights) weights.links[0].weight = 1.0f;
  }
  for (int i = 0; i < kBones; ++i) {
    objects[i].currentWorld =
        testing::RotationTranslation(random.UnitQuaternion(), random.Uniform(-9, 9),
                                     random.Uniform(-9, 9), random.Uniform(-9, 9));
  }
  return objects;
}

int Links(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int Vertices(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

#ifdef TERVALO_BENCH_CAL3D
// Cal3D's CalPhysique on the same shape: 30 bones, the same positions, normals, bone ids and
// weights; positions and normals written, normals not renormalised (as ours are not).
void BM_Cal3dPhysique(benchmark::State& state) {
  const std::vector<CharacterObject> objects = SkinnedCharacter(Links(state), Vertices(state));
  testing::RandomCharacterBuilder random(43);
  CalCoreModel core("bench");
  CalCoreSkeleton* skeleton = new CalCoreSkeleton();
  core.setCoreSkeleton(skeleton);
  for (int b = 0; b < kBones; ++b) {
    CalCoreBone* bone = new CalCoreBone("bone" + std::to_string(b));
    bone->setParentId(-1);
    const Quaternion q = random.UnitQuaternion();
    bone->setRotation(CalQuaternion(q.x, q.y, q.z, q.w));
    bone->setTranslation(CalVector(random.Uniform(-9, 9), random.Uniform(-9, 9), 0));
    const Quaternion r = random.UnitQuaternion();
    bone->setRotationBoneSpace(CalQuaternion(r.x, r.y, r.z, r.w));
    bone->setTranslationBoneSpace(CalVector(0, random.Uniform(-9, 9), random.Uniform(-9, 9)));
    bone->setCoreSkeleton(skeleton);
    skeleton->addCoreBone(bone);
  }
  skeleton->calculateState();
  const CharacterObject& body = objects[kBones];
  CalCoreSubmesh* submesh = new CalCoreSubmesh();
  submesh->reserve(Vertices(state), 0, 0, 0);
  for (int v = 0; v < Vertices(state); ++v) {
    CalCoreSubmesh::Vertex vertex;
    const MeshVertex& m = body.vertices[v];
    vertex.position = CalVector(m.position.x, m.position.y, m.position.z);
    vertex.normal = CalVector(m.normal.x, m.normal.y, m.normal.z);
    vertex.collapseId = -1;
    vertex.faceCollapseCount = 0;
    for (const BoneWeight& link : body.weights[v].links) {
      vertex.vectorInfluence.push_back({link.bone, link.weight});
    }
    submesh->setVertex(v, vertex);
  }
  CalCoreMesh* mesh = new CalCoreMesh();
  mesh->addCoreSubmesh(submesh);
  const int meshId = core.addCoreMesh(mesh);
  CalModel model(&core);
  model.attachMesh(meshId);
  model.getSkeleton()->calculateState();
  CalPhysique* physique = model.getPhysique();
  physique->setNormalization(false);
  CalSubmesh* skinned = model.getMesh(meshId)->getSubmesh(0);
  std::vector<float> out(static_cast<std::size_t>(Vertices(state)) * 6);
  for (auto _ : state) {
    physique->calculateVerticesAndNormals(skinned, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Vertices(state));
}
#endif


// The pose pass's skinning over the kept flat link arrays, on the calling thread alone.
void BM_SkinCharacter(benchmark::State& state) {
  std::vector<CharacterObject> objects = SkinnedCharacter(Links(state), Vertices(state));
  CharacterSkin skin;
  skin.Build(std::span<const CharacterObject>(objects));
  const int threads = static_cast<int>(state.range(2));
  for (auto _ : state) {
    SkinCharacter(objects, skin, threads);
    benchmark::DoNotOptimize(objects[kBones].deformedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Vertices(state));
  state.counters["threads"] = threads;
}

// The floor under any skinning of this vertex layout: the vertices copied into
// deformedVertices as they are, no arithmetic, on the calling thread.
void BM_CopyVertices(benchmark::State& state) {
  std::vector<CharacterObject> objects = SkinnedCharacter(1, Vertices(state));
  CharacterObject& body = objects[kBones];
  body.deformedVertices.resize(body.vertices.size());
  for (auto _ : state) {
    std::copy(body.vertices.begin(), body.vertices.end(), body.deformedVertices.begin());
    benchmark::DoNotOptimize(body.deformedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Vertices(state));
}

// The object-by-object form with the matrix cache and the per-vertex weight lists.
void BM_SkinCached(benchmark::State& state) {
  std::vector<CharacterObject> objects = SkinnedCharacter(Links(state), Vertices(state));
  SkinMatrixCache cache;
  for (auto _ : state) {
    cache.Reset(objects.size());  // a new pose: every bone matrix computed again
    SkinObject(objects, kBones, cache);
    benchmark::DoNotOptimize(objects[kBones].deformedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Vertices(state));
}

void BM_SkinPerLink(benchmark::State& state) {
  std::vector<CharacterObject> objects = SkinnedCharacter(Links(state), Vertices(state));
  for (auto _ : state) {
    reference::SkinObject(objects, kBones);
    benchmark::DoNotOptimize(objects[kBones].deformedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Vertices(state));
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

float ForwardFrameOf(int i) { return static_cast<float>(i % (kKeys - 1)) + 0.5f; }

// A whole pose's local matrices through the kept cursors and slerp angles.
template <float (*Frame)(int)>
void BM_PoseSampler(benchmark::State& state) {
  std::vector<CharacterObject> bones = KeyedBones();
  PoseSampler sampler;
  std::vector<Matrix4> locals(bones.size());
  int i = 0;
  for (auto _ : state) {
    sampler.Sample(bones, Frame(i++), ViewerVariant(), locals);
    benchmark::DoNotOptimize(locals.data());
    benchmark::ClobberMemory();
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

void SkinSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"links", "vertices"});
  for (int vertices : {10000, 1000000}) {
    for (int links : {1, 2, 4}) b->Args({links, vertices});
  }
  b->Unit(benchmark::kMicrosecond);
}

void OneThreadSkinSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"links", "vertices", "threads"});
  for (int vertices : {10000, 1000000}) {
    for (int links : {1, 2, 4}) b->Args({links, vertices, 1});
  }
  b->Unit(benchmark::kMicrosecond);
}

// The wall clock: the CPU time counts the calling thread only.
void ThreadedSkinSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"links", "vertices", "threads"});
  for (int threads : {1, 2, 4}) b->Args({4, 1000000, threads});
  b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_SkinCharacter)->Apply(OneThreadSkinSizes);
BENCHMARK(BM_SkinCharacter)->Name("BM_SkinCharacterThreads")->Apply(ThreadedSkinSizes);
BENCHMARK(BM_CopyVertices)->ArgNames({"links", "vertices"})->Args({1, 1000000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinCached)->Apply(SkinSizes);
#ifdef TERVALO_BENCH_CAL3D
BENCHMARK(BM_Cal3dPhysique)->Apply(SkinSizes);
#endif
BENCHMARK(BM_SkinPerLink)->Args({1, 10000})->Args({2, 10000})->Args({4, 10000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoseSampler<ForwardFrameOf>)->Name("BM_SampleForward")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoseSampler<FrameOf>)->Name("BM_SampleScattered")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleScan)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tervalo

BENCHMARK_MAIN();
