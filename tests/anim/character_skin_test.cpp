#include "anim/character_skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "anim/character_pose.h"
#include "anim/pose.h"
#include "anim/skin_kernels.h"
#include "anim/skinning.h"
#include "reference_playback.h"
#include "test_characters.h"

namespace tervalo {
namespace {

bool SameBits(const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshVertex)) == 0);
}

// The pass as it was made before the flat arrays: pose, compose and skin object by object with
// the matrix cache (itself checked against one product per link in skinning_test).
template <class Object, class Pose>
void PosePerObject(std::vector<Object>& objects, const Pose& pose) {
  SkinMatrixCache cache;
  cache.Reset(objects.size());
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(objects.size()); ++i) {
    ComposeWorld(std::span<Object>(objects), i, pose(objects[i]));
    cache.Invalidate(i);
    SkinObject(std::span<Object>(objects), i, cache);
  }
}

// Links the random builder never makes: to no object, to a mesh, and more than four.
template <class Object>
void AddUnusualLinks(std::vector<Object>& objects, testing::RandomCharacterBuilder& random) {
  const std::uint16_t total = static_cast<std::uint16_t>(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    std::vector<VertexWeights>& weights = objects[i].weights;
    for (std::size_t v = 0; v < weights.size(); v += 7) {
      BoneWeight w;
      w.weight = random.Uniform(-0.5f, 1.0f);
      w.bone = v % 3 == 0 ? kNoBone : v % 3 == 1 ? total : static_cast<std::uint16_t>(i);
      weights[v].links.push_back(w);
      if (v % 5 == 0) {
        for (int k = 0; k < 3; ++k) weights[v].links.push_back(weights[v].links.front());
      }
    }
  }
}

// The first vertices of every mesh bound rigidly to one bone (one link of weight 1), as the
// exporters write rigid vertices: a run long enough for the loops' four-vertex steps.
template <class Object>
void BindRigidly(std::vector<Object>& objects, std::size_t vertices) {
  for (Object& o : objects) {
    for (std::size_t v = 0; v < std::min(vertices, o.weights.size()); ++v) {
      std::vector<BoneWeight>& links = o.weights[v].links;
      links.resize(1);  // object 0 is always a bone
      links[0].weight = 1.0f;
    }
  }
}

TEST(CharacterSkin, KeptSkinPosesAsObjectByObjectPassAfterPass) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    testing::RandomCharacterBuilder random(seed);
    testing::RandomCharacterShape shape;
    shape.meshesBetweenBones = seed % 2 == 1;
    shape.maxLinks = 6;
    std::vector<CharacterObject> fast = random.ViewerObjects(shape);
    AddUnusualLinks(fast, random);
    if (seed % 2 == 0) BindRigidly(fast, 40);
    std::vector<CharacterObject> slow = fast;
    ToolCharacter tool;
    random.ToolObjects(tool, shape, 2);
    AddUnusualLinks(tool.objects, random);
    if (seed % 2 == 0) BindRigidly(tool.objects, 40);
    std::vector<ToolObject> toolSlow = tool.objects;
    CharacterSkin skin, toolSkin;
    const float frames[] = {0.0f, 3.0f, 3.5f, 17.25f, 2.0f, 90.0f};
    for (float frame : frames) {
      if (frame == 17.25f) {
        // A changed vertex count is noticed and the arrays made again.
        for (std::vector<CharacterObject>* objects : {&fast, &slow}) {
          for (CharacterObject& o : *objects) {
            if (!o.vertices.empty()) o.vertices.push_back(MeshVertex(o.vertices.front()));
          }
        }
      }
      PoseCharacter(fast, frame, ViewerVariant(), skin, 1);
      PosePerObject(slow, [&](CharacterObject& o) { return PoseObject(o, frame, ViewerVariant()); });
      const SampleVariant variant = MotionToolVariant(4.0f, 30.0f);
      PoseCharacter(tool.objects, 1, frame, variant, toolSkin, 1);
      PosePerObject(toolSlow, [&](ToolObject& o) { return PoseObject(o, 1, frame, variant); });
      for (std::size_t i = 0; i < fast.size(); ++i) {
        ASSERT_EQ(fast[i].currentWorld, slow[i].currentWorld);
        ASSERT_TRUE(SameBits(fast[i].deformedVertices, slow[i].deformedVertices))
            << "viewer seed " << seed << " frame " << frame << " object " << i;
        ASSERT_TRUE(SameBits(tool.objects[i].deformedVertices, toolSlow[i].deformedVertices))
            << "tool seed " << seed << " frame " << frame << " object " << i;
      }
    }
  }
}

// Signed zeros, zero and negative weights: where a sum's rounding or a zero's sign could
// differ between the forms, the portable loop, the AVX2 loop and the straightforward sum of
// products agree bit for bit, for every link count the loops specialise and beyond.
TEST(SkinKernels, EveryFormRoundsAsTheSumOfProducts) {
  testing::RandomCharacterBuilder random(11);
  auto value = [&](float range) {
    switch (random.Int(0, 5)) {
      case 0: return 0.0f;
      case 1: return -0.0f;
      default: return random.Uniform(-range, range);
    }
  };
  std::vector<Matrix4> matrices(5);
  for (Matrix4& m : matrices) {
    for (int e = 0; e < 16; ++e) m.Data()[e] = value(3.0f);
  }
  // The loops take the first vertex alone and then four a step: 1 + 4·75 + 2 ends them on a
  // tail of two. Long enough for the prefetching loops to look ahead inside the run.
  const std::size_t count = 303;
  std::vector<MeshVertex> in(count);
  for (MeshVertex& v : in) {
    v.position = {value(50.0f), value(50.0f), value(50.0f)};
    v.normal = {value(1.0f), value(1.0f), value(1.0f)};
    v.tu = value(1.0f);
    v.tv = value(1.0f);
  }
  for (std::uint32_t links : {skin::kRigid, 0u, 1u, 2u, 3u, 4u, 5u, 7u}) {
    const std::size_t perVertex = links == skin::kRigid ? 0 : links;
    std::vector<std::uint16_t> bones(count * perVertex);
    std::vector<float> weights(count * perVertex);
    for (std::size_t k = 0; k < bones.size(); ++k) {
      bones[k] = static_cast<std::uint16_t>(random.Int(0, 4));
      weights[k] = value(1.0f);
    }
    std::vector<MeshVertex> expected(count);
    for (std::size_t v = 0; v < count; ++v) {
      Matrix4 s = matrices[2];
      if (links != skin::kRigid) {
        float e[16] = {};
        for (std::size_t k = 0; k < links; ++k) {
          const float* b = matrices[bones[v * links + k]].Data();
          for (int i = 0; i < 16; ++i) e[i] += weights[v * links + k] * b[i];
        }
        std::memcpy(s.Data(), e, sizeof e);
      }
      const MeshVertex& a = in[v];
      MeshVertex& o = expected[v];
      o = a;
      o.position = {a.position.x * s.m11 + a.position.y * s.m21 + a.position.z * s.m31 + s.m41,
                    a.position.x * s.m12 + a.position.y * s.m22 + a.position.z * s.m32 + s.m42,
                    a.position.x * s.m13 + a.position.y * s.m23 + a.position.z * s.m33 + s.m43};
      o.normal = {a.normal.x * s.m11 + a.normal.y * s.m21 + a.normal.z * s.m31,
                  a.normal.x * s.m12 + a.normal.y * s.m22 + a.normal.z * s.m32,
                  a.normal.x * s.m13 + a.normal.y * s.m23 + a.normal.z * s.m33};
    }
    skin::RunJob job;
    job.in = in.data();
    job.count = count;
    job.links = links;
    job.bones = bones.data();
    job.weights = weights.data();
    job.matrices = matrices.data();
    job.rigid = &matrices[2];
    std::vector<MeshVertex> out(count);
    job.out = out.data();
    skin::DeformRunPortable(job);
    EXPECT_TRUE(SameBits(out, expected)) << "portable, links " << links;
    if (skin::HasAvx2()) {
      std::vector<skin::SpreadMatrix> spread(matrices.size());
      for (std::size_t k = 0; k < matrices.size(); ++k) skin::Spread(spread[k], matrices[k]);
      job.spread = spread.data();
      job.spreadRigid = &spread[2];
      for (bool prefetch : {false, true}) {
        std::vector<MeshVertex> wide(count);
        job.out = wide.data();
        job.prefetch = prefetch;
        skin::DeformRunAvx2(job);
        EXPECT_TRUE(SameBits(wide, expected))
            << "AVX2, links " << links << " prefetch " << prefetch;
      }
      // The shortcut that starts from the first product must round as the zero start does
      // wherever its conditions hold: positive weights, matrices without -0 (zeros are +0).
      bool exact = true;
      for (float w : weights) exact = exact && skin::WeightIsExact(w);
      for (const skin::SpreadMatrix& m : spread) exact = exact && skin::SpreadIsExact(m);
      EXPECT_FALSE(exact) << "the random matrices hold -0";
      std::vector<float> positive = weights;
      for (float& w : positive) w = w == 0.0f ? 0.25f : std::fabs(w);
      std::vector<Matrix4> noMinusZero = matrices;
      for (Matrix4& m : noMinusZero) {
        for (int e = 0; e < 16; ++e) m.Data()[e] += 0.0f;  // -0 + 0 = +0
      }
      std::vector<skin::SpreadMatrix> exactSpread(matrices.size());
      for (std::size_t k = 0; k < matrices.size(); ++k) {
        skin::Spread(exactSpread[k], noMinusZero[k]);
        ASSERT_TRUE(skin::SpreadIsExact(exactSpread[k]));
      }
      skin::RunJob exactJob = job;
      exactJob.weights = positive.data();
      exactJob.matrices = noMinusZero.data();
      exactJob.rigid = &noMinusZero[2];
      exactJob.spread = exactSpread.data();
      exactJob.spreadRigid = &exactSpread[2];
      exactJob.prefetch = false;
      std::vector<MeshVertex> slowWay(count), quickWay(count);
      exactJob.out = slowWay.data();
      skin::DeformRunAvx2(exactJob);
      exactJob.exactFirstProduct = true;
      exactJob.out = quickWay.data();
      skin::DeformRunAvx2(exactJob);
      EXPECT_TRUE(SameBits(slowWay, quickWay)) << "first product, links " << links;
      if (links == 1) {
        // Weights of exactly 1: the bone's spread matrix is applied as it is, which must round
        // as summing 1 · matrix onto zero does; on matrices holding -0 (no exactFirstProduct)
        // the flag alone must not take that way.
        const std::vector<float> ones(weights.size(), 1.0f);
        skin::RunJob unitJob = exactJob;
        unitJob.weights = ones.data();
        unitJob.exactFirstProduct = false;
        unitJob.out = slowWay.data();
        skin::DeformRunPortable(unitJob);
        unitJob.exactFirstProduct = unitJob.unitWeights = true;
        for (bool prefetch : {false, true}) {
          std::fill(quickWay.begin(), quickWay.end(), MeshVertex{});
          unitJob.prefetch = prefetch;
          unitJob.out = quickWay.data();
          skin::DeformRunAvx2(unitJob);
          EXPECT_TRUE(SameBits(slowWay, quickWay)) << "unit weights, prefetch " << prefetch;
        }
        skin::RunJob signedJob = job;
        signedJob.weights = ones.data();
        signedJob.prefetch = false;
        signedJob.unitWeights = true;
        signedJob.out = slowWay.data();
        skin::DeformRunPortable(signedJob);
        signedJob.out = quickWay.data();
        skin::DeformRunAvx2(signedJob);
        EXPECT_TRUE(SameBits(slowWay, quickWay)) << "unit weights on matrices with -0";
      }
    }
  }
}

// The shortcut's condition on matrix elements, at its edges and in every lane the loops use; the
// lanes they drop (the fourth and the eighth) and the fourth column do not count.
TEST(SkinKernels, SpreadIsExactTakesFiniteElementsOfUsableSize) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float element;
    bool exact;
  } cases[] = {
      {0.0f, true},
      {-0.0f, false},
      {0x1p-100f, true},
      {-0x1p-100f, true},
      {0x1.fffffep-101f, false},
      {0x1p100f, true},
      {0x1.000002p100f, false},
      {-0x1p100f, true},
      {1.0f, true},
      {-3.5f, true},
      {inf, false},
      {-inf, false},
      {std::numeric_limits<float>::quiet_NaN(), false},
      {0x1p-149f, false},
  };
  for (const auto& c : cases) {
    for (int r = 0; r < 4; ++r) {
      for (int lane = 0; lane < 8; ++lane) {
        skin::SpreadMatrix m;
        Matrix4 unit;
        skin::Spread(m, unit);
        m.rows[r][lane] = c.element;
        const bool used = lane < 3 || (r < 3 && lane >= 4 && lane < 7);
        const bool normalTranslation = r == 3 && lane >= 4 && lane < 7;  // -0 as spread
        if (normalTranslation) continue;
        EXPECT_EQ(skin::SpreadIsExact(m), used ? c.exact : true)
            << c.element << " in row " << r << " lane " << lane;
      }
    }
    // SpreadAll: the same rows and the same answer, over three matrices of which one holds
    // the element.
    for (int e = 0; e < 16; ++e) {
      Matrix4 matrices[3];
      matrices[0].m42 = 2.5f;
      matrices[1].Data()[e] = c.element;
      skin::SpreadMatrix each[3], all[3];
      bool exact = true;
      for (int i = 0; i < 3; ++i) {
        skin::Spread(each[i], matrices[i]);
        exact = skin::SpreadIsExact(each[i]) && exact;
      }
      EXPECT_EQ(skin::SpreadAll(all, matrices, 3), exact) << c.element << " at " << e;
      EXPECT_EQ(exact, e % 4 == 3 ? true : c.exact) << c.element << " at " << e;
      EXPECT_EQ(std::memcmp(each, all, sizeof each), 0) << c.element << " at " << e;
    }
  }
}

// Above the parallel threshold the runs are cut into pieces for the threads; the result is the
// one-thread result, and the same as skinning each object alone.
TEST(SkinCharacter, ThreadsChangeNoBit) {
  testing::RandomCharacterBuilder random(5);
  testing::RandomCharacterShape shape;
  shape.bones = 20;
  shape.meshes = 3;
  shape.verticesPerMesh = static_cast<int>(kParallelSkinVertices / 3) + 1000;
  shape.keysPerTrack = 4;
  std::vector<CharacterObject> objects = random.ViewerObjects(shape);
  PoseCharacter(objects, 2.5f, ViewerVariant());
  std::vector<CharacterObject> alone = objects;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(alone.size()); ++i) {
    SkinObject(alone, i);
  }
  CharacterSkin skin;
  for (int threads : {1, 3, 8}) {
    for (CharacterObject& o : objects) o.deformedVertices.clear();
    SkinCharacter(objects, skin, threads);
    ASSERT_GE(skin.VertexCount(), kParallelSkinVertices);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      ASSERT_TRUE(SameBits(objects[i].deformedVertices, alone[i].deformedVertices))
          << threads << " threads, object " << i;
    }
  }
}

}  // namespace
}  // namespace tervalo
