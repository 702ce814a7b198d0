/*
 * Skins a whole character in one go instead of object by object. Build flattens each mesh's
 * weights into runs of vertices with equal link counts and into a palette of the bones it uses;
 * Fits tells by the counts whether those arrays still suit the objects. A pass works out the
 * skinning matrices, copies them into each mesh's palette, turns the runs into jobs and deforms
 * them on the calling thread or over a worker pool. When the pass also poses, the matrices of
 * bones later in the array are saved first, since posing overwrites currentWorld.
 */
#include "anim/character_skin.h"

#include <algorithm>

#include "anim/pose.h"
#include "anim/skin_kernels.h"
#include "anim/worker_pool.h"

namespace tervalo {

namespace {

constexpr std::uint8_t kUsedNow = 1;     // some mesh takes the bone's matrix of this pass
constexpr std::uint8_t kUsedBefore = 2;  // a mesh earlier in the array takes the previous one
constexpr std::size_t kPrefetchBytes = 16u << 20;

template <PostureObject Object>
void SkinMatrix(Matrix4& out, const Object& object) {
  // Vertices are row vectors, so a vertex goes through inverseBind into the bone's space first and
  // through currentWorld after that.
  MatrixMultiply(out, object.inverseBind, object.currentWorld);
}

}  // namespace

template <PostureObject Object>
void CharacterSkin::BuildOf(std::span<const Object> objects) {
  meshes_.clear();
  objectCount_ = objects.size();
  vertexCount_ = 0;
  usage_.assign(objectCount_, 0);
  now_.resize(objectCount_);
  before_.resize(objectCount_);
  // Bones are uint16, so a palette slot per possible bone id is enough.
  std::vector<std::int32_t> slotOf(std::min<std::size_t>(objectCount_, 65536), -1);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Object& object = objects[i];
    if (object.vertices.empty()) continue;
    Mesh mesh;
    mesh.object = static_cast<std::int32_t>(i);
    mesh.vertexCount = object.vertices.size();
    mesh.weightCount = object.weights.size();
    usage_[i] |= kUsedNow;
    const std::size_t weighted = std::min(mesh.vertexCount, mesh.weightCount);
    auto addRun = [&](std::uint32_t v, std::uint32_t links, std::size_t linkStart, bool exact,
                      bool unit) {
      // Links are stored in vertex order, so one linkStart serves a whole run. Kept link counts 2,
      // 2, 1, 2 give three runs: vertices 0 to 1, vertex 2 and vertex 3. One inexact or non-unit
      // weight clears that flag for the whole run.
      if (!mesh.runs.empty()) {
        Run& last = mesh.runs.back();
        if (last.links == links && last.first + last.count == v) {
          ++last.count;
          last.exactWeights = last.exactWeights && exact;
          last.unitWeights = last.unitWeights && unit;
          return;
        }
      }
      mesh.runs.push_back({v, 1, links, linkStart, exact, unit});
    };
    for (std::size_t v = 0; v < weighted; ++v) {
      const std::size_t start = mesh.bones.size();
      bool exact = true, unit = true;
      for (const BoneWeight& link : object.weights[v].links) {
        // A vertex's run is chosen by the links kept: three links of which one names no object
        // make it a vertex of 2 links.
        if (link.bone >= objectCount_) continue;
        std::int32_t& slot = slotOf[link.bone];
        if (slot < 0) {
          slot = static_cast<std::int32_t>(mesh.palette.size());
          mesh.palette.push_back(link.bone);
          // A bone later than its mesh is not yet posed when the mesh's turn comes in array order,
          // hence the previous matrix. A mesh that names itself as a bone takes the matrix of this
          // pass.
          usage_[link.bone] |= link.bone > i ? kUsedBefore : kUsedNow;
        }
        mesh.bones.push_back(static_cast<std::uint16_t>(slot));
        mesh.weights.push_back(link.weight);
        exact = exact && skin::WeightIsExact(link.weight);
        unit = unit && link.weight == 1.0f;
      }
      addRun(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(mesh.bones.size() - start),
             start, exact, unit);
    }
    // With 10 vertices and 7 weight entries, one rigid run covers vertices 7 to 9 and follows the
    // object's own matrix.
    if (weighted < mesh.vertexCount) {
      mesh.runs.push_back({static_cast<std::uint32_t>(weighted),
                           static_cast<std::uint32_t>(mesh.vertexCount - weighted), skin::kRigid,
                           mesh.bones.size()});
    }
    // Undoing just this mesh's entries leaves slotOf all -1 for the next mesh without clearing the
    // whole table.
    for (std::uint16_t bone : mesh.palette) slotOf[bone] = -1;
    mesh.matrices.resize(mesh.palette.size());
    vertexCount_ += mesh.vertexCount;
    meshes_.push_back(std::move(mesh));
  }
}

template <PostureObject Object>
bool CharacterSkin::FitsOf(std::span<const Object> objects) const {
  if (objects.size() != objectCount_) return false;
  // Meshes and objects with vertices are walked side by side; an object that gained or lost its
  // vertices upsets the pairing or leaves m short of the mesh count at the end.
  std::size_t m = 0;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].vertices.empty()) continue;
    if (m >= meshes_.size()) return false;
    const Mesh& mesh = meshes_[m++];
    if (mesh.object != static_cast<std::int32_t>(i) ||
        mesh.vertexCount != objects[i].vertices.size() ||
        mesh.weightCount != objects[i].weights.size()) {
      return false;
    }
  }
  return m == meshes_.size();
}

void CharacterSkin::Build(std::span<const CharacterObject> objects) { BuildOf(objects); }
void CharacterSkin::Build(std::span<const ToolObject> objects) { BuildOf(objects); }
bool CharacterSkin::Fits(std::span<const CharacterObject> objects) const { return FitsOf(objects); }
bool CharacterSkin::Fits(std::span<const ToolObject> objects) const { return FitsOf(objects); }

template <PostureObject Object>
struct SkinPass {
  // The previous pass's matrices of the bones that meshes before them take; called before any
  // object of the pass is posed.
  static void CaptureBefore(std::span<Object> objects, CharacterSkin& skin) {
    for (std::size_t j = 0; j < skin.objectCount_; ++j) {
      if (skin.usage_[j] & kUsedBefore) SkinMatrix(skin.before_[j], objects[j]);
    }
  }

  // inArrayOrder: a bone later in the array than its mesh takes the matrix CaptureBefore kept.
  static void Skin(std::span<Object> objects, CharacterSkin& skin, bool inArrayOrder,
                   int threads) {
    for (std::size_t j = 0; j < skin.objectCount_; ++j) {
      const std::uint8_t use = skin.usage_[j];
      // Out of array order every bone counts with its present matrix, so bones marked only
      // kUsedBefore need one here too; before_ is then not read.
      if ((use & kUsedNow) || (!inArrayOrder && (use & kUsedBefore))) {
        SkinMatrix(skin.now_[j], objects[j]);
      }
    }
    std::vector<skin::RunJob>& jobs = skin.jobs_;
    jobs.clear();
    // Vertices far beyond the last-level cache come from memory on every pass.
    const bool prefetch = skin.vertexCount_ * sizeof(MeshVertex) > kPrefetchBytes;
    for (CharacterSkin::Mesh& mesh : skin.meshes_) {
      const std::size_t self = static_cast<std::size_t>(mesh.object);
      for (std::size_t k = 0; k < mesh.palette.size(); ++k) {
        const std::size_t bone = mesh.palette[k];
        // For a mesh at index 3 in an array-order pass, bone 1 comes from now_ and bone 5 from
        // before_.
        mesh.matrices[k] = inArrayOrder && bone > self ? skin.before_[bone] : skin.now_[bone];
      }
      mesh.rigid = skin.now_[self];
      if (skin::HasAvx2()) {
        // The rigid matrix takes the extra last slot, so with AVX2 there is an element to point at
        // even when the palette is empty.
        mesh.spread.resize(mesh.matrices.size() + 1);
        mesh.exactMatrices =
            skin::SpreadAll(mesh.spread.data(), mesh.matrices.data(), mesh.matrices.size());
        skin::Spread(mesh.spread.back(), mesh.rigid);
      }
      Object& object = objects[self];
      // Jobs keep raw pointers into this vector, so it gets its size before they are made and must
      // not change until they have run.
      object.deformedVertices.resize(mesh.vertexCount);
      for (const CharacterSkin::Run& run : mesh.runs) {
        skin::RunJob job;
        job.in = object.vertices.data() + run.first;
        job.out = object.deformedVertices.data() + run.first;
        job.count = run.count;
        job.links = run.links;
        job.bones = mesh.bones.data() + run.linkStart;
        job.weights = mesh.weights.data() + run.linkStart;
        job.matrices = mesh.matrices.data();
        job.rigid = &mesh.rigid;
        job.spread = mesh.spread.data();
        job.spreadRigid = mesh.spread.empty() ? nullptr : &mesh.spread.back();
        job.prefetch = prefetch;
        job.exactFirstProduct = run.exactWeights && mesh.exactMatrices;
        job.unitWeights = run.unitWeights;
        jobs.push_back(job);
      }
    }
    if (threads <= 0) threads = ConfiguredThreadCount();
    if (threads == 1 || skin.vertexCount_ < kParallelSkinVertices) {
      for (const skin::RunJob& job : jobs) skin::DeformRun(job);
      return;
    }
    // Pieces of about equal vertex count, a few per thread so that uneven speeds even out.
    // Every vertex is computed alone, so how the runs are cut changes no bit.
    const std::size_t piece = (skin.vertexCount_ + 4 * threads - 1) / (4 * threads);
    std::vector<skin::RunJob>& pieces = skin.pieces_;
    pieces.clear();
    for (const skin::RunJob& job : jobs) {
      // Bones and weights advance by the links per vertex, vertices by one; a rigid run has no
      // link data to advance through.
      const std::size_t stride = job.links == skin::kRigid ? 0 : job.links;
      // 60000 vertices on 7 threads give a piece of 2143, rounded up; a run of 5000 is cut into
      // 2143, 2143 and 714. Runs are not joined, so a short one stays a piece of its own.
      for (std::size_t first = 0; first < job.count; first += piece) {
        skin::RunJob part = job;
        part.in += first;
        part.out += first;
        part.count = std::min(piece, job.count - first);
        part.bones += first * stride;
        part.weights += first * stride;
        pieces.push_back(part);
      }
    }
    WorkerPool& pool = WorkerPool::Shared();
    if (pool.Threads() == threads) {
      pool.Run(pieces.size(), [&](std::size_t i) { skin::DeformRun(pieces[i]); });
    } else {
      WorkerPool own(threads);
      own.Run(pieces.size(), [&](std::size_t i) { skin::DeformRun(pieces[i]); });
    }
  }

  template <class Pose>
  static void PoseAndSkin(std::span<Object> objects, CharacterSkin& skin, int threads,
                          const Pose& pose) {
    // Build has to come before CaptureBefore, which reads usage_ and writes into before_.
    if (!skin.Fits(std::span<const Object>(objects.data(), objects.size()))) {
      skin.Build(std::span<const Object>(objects.data(), objects.size()));
    }
    CaptureBefore(objects, skin);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(objects.size()); ++i) {
      ComposeWorld(objects, i, pose(objects[i]));
    }
    Skin(objects, skin, true, threads);
  }
};

void SkinCharacter(std::span<CharacterObject> objects, CharacterSkin& skin, int threads) {
  std::span<const CharacterObject> view(objects.data(), objects.size());
  // No pose step runs here, so each currentWorld is already final and CaptureBefore is not needed.
  if (!skin.Fits(view)) skin.Build(view);
  SkinPass<CharacterObject>::Skin(objects, skin, false, threads);
}

void SkinCharacter(std::span<ToolObject> objects, CharacterSkin& skin, int threads) {
  std::span<const ToolObject> view(objects.data(), objects.size());
  if (!skin.Fits(view)) skin.Build(view);
  SkinPass<ToolObject>::Skin(objects, skin, false, threads);
}

void PoseCharacter(std::span<CharacterObject> objects, float frame, const SampleVariant& variant,
                   CharacterSkin& skin, int threads) {
  SkinPass<CharacterObject>::PoseAndSkin(
      objects, skin, threads,
      [&](CharacterObject& object) { return PoseObject(object, frame, variant); });
}

void PoseCharacter(std::span<ToolObject> objects, std::int32_t motion, float frame,
                   const SampleVariant& variant, CharacterSkin& skin, int threads) {
  SkinPass<ToolObject>::PoseAndSkin(
      objects, skin, threads,
      [&](ToolObject& object) { return PoseObject(object, motion, frame, variant); });
}

}  // namespace tervalo
