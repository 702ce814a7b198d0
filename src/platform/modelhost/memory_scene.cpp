/*
 * Builds a host scene in memory that an exporter can walk for nodes, objects, Physique weights and
 * matrices. A Physique modifier hands out an export interface, which gives a context, which gives
 * vertex interfaces; each is heap-allocated, counted in MemoryScene::outstanding and freed by its
 * matching release, so balanced use brings the count back to zero. Node matrices come from a
 * per-tick cache in the scene and name lookups from an index built on demand. Both go stale when a
 * transform or name is edited directly, until ForgetDerived is called.
 */
#include "platform/modelhost/memory_scene.h"

#include <algorithm>
#include <utility>

namespace tervalo::modelhost {
namespace {

class PlainVertex final : public IPhyVertexExport {
 public:
  explicit PlainVertex(int type) : type_(type) {}
  int GetVertexType() override { return type_; }

 private:
  int type_;
};

class RigidVertex final : public IPhyRigidVertex {
 public:
  explicit RigidVertex(INode* bone) : bone_(bone) {}
  int GetVertexType() override { return kPhysiqueRigidVertex; }
  INode* GetNode() override { return bone_; }

 private:
  INode* bone_;
};

class BlendedVertex final : public IPhyBlendedRigidVertex {
 public:
  // Keeps a pointer into the modifier's vertex data, not a copy, so MemoryModifier::vertices must
  // not be resized while one of these is handed out.
  explicit BlendedVertex(const std::vector<PhysiqueLink>* links) : links_(links) {}
  int GetVertexType() override { return kPhysiqueBlendedVertex; }
  int GetNumberNodes() override { return static_cast<int>(links_->size()); }
  INode* GetNode(int i) override { return InRange(i) ? (*links_)[i].bone : nullptr; }
  float GetWeight(int i) override { return InRange(i) ? (*links_)[i].weight : 0.0f; }

 private:
  bool InRange(int i) const { return i >= 0 && static_cast<std::size_t>(i) < links_->size(); }
  const std::vector<PhysiqueLink>* links_;
};

class PhysiqueContext final : public IPhyContextExport {
 public:
  PhysiqueContext(int* outstanding, const MemoryModifier* modifier)
      : outstanding_(outstanding), modifier_(modifier) {}
  // Affects only the vertex interfaces asked for afterwards; those already out keep their type.
  // FALSE leaves the context handing out deformable vertices.
  void ConvertToRigid(BOOL deformable) override { rigid_ = deformable != FALSE; }
  int GetNumberVertices() override { return static_cast<int>(modifier_->vertices.size()); }
  IPhyVertexExport* GetVertexInterface(int i) override {
    if (i < 0 || static_cast<std::size_t>(i) >= modifier_->vertices.size()) return nullptr;
    const PhysiqueVertex& v = modifier_->vertices[i];
    IPhyVertexExport* out = nullptr;
    // Leaves before the counter is touched, so a missing vertex needs no release.
    if (v.kind == PhysiqueVertex::Kind::kMissing) return nullptr;
    // Until converted, Physique's vertices are deformable ones, which carry no bone list.
    if (!rigid_) {
      out = new PlainVertex(kPhysiqueDeformableVertex);
    } else if (v.kind == PhysiqueVertex::Kind::kRigid && !v.links.empty()) {
      out = new RigidVertex(v.links[0].bone);
    } else if (v.kind == PhysiqueVertex::Kind::kBlended) {
      out = new BlendedVertex(&v.links);
    } else {
      // Taken by unassigned vertices and by rigid ones without links, where links[0] would not
      // exist. Type 0 matches none of the kPhysique vertex types.
      out = new PlainVertex(0);
    }
    ++*outstanding_;
    return out;
  }
  void ReleaseVertexInterface(IPhyVertexExport* vertex) override {
    if (vertex == nullptr) return;
    delete vertex;
    --*outstanding_;
  }

 private:
  int* outstanding_;
  const MemoryModifier* modifier_;
  bool rigid_ = false;
};

class PhysiqueExport final : public IPhysiqueExport {
 public:
  PhysiqueExport(int* outstanding, const MemoryModifier* modifier)
      : outstanding_(outstanding), modifier_(modifier) {}
  IPhyContextExport* GetContextInterface(INode* node) override {
    // The owner is set by MemoryNode::AddModifier; a modifier pushed straight onto a node's list
    // keeps a null owner and yields no context.
    if (!modifier_->hasContext || node == nullptr || node != modifier_->owner) return nullptr;
    // With the export interface out the count is 1; the context makes it 2, one vertex interface
    // 3, and the three releases bring it back to 0.
    ++*outstanding_;
    return new PhysiqueContext(outstanding_, modifier_);
  }
  void ReleaseContextInterface(IPhyContextExport* context) override {
    if (context == nullptr) return;
    delete context;
    --*outstanding_;
  }

 private:
  int* outstanding_;
  const MemoryModifier* modifier_;
};

}  // namespace

// Only conversion results count as outstanding. A temporary must be released before its scene is
// destroyed, because DeleteThis writes to the scene's counter.
MemoryObject::MemoryObject(MemoryScene* scene, ObjectKind objectKind, bool temporary)
    : kind(objectKind), scene_(scene), temporary_(temporary) {
  if (temporary_) ++scene_->outstanding;
}

MemoryObject::~MemoryObject() = default;

Class_ID MemoryObject::ClassID() {
  switch (kind) {
    case ObjectKind::kMesh:
      return kTriObjectClassId;
    case ObjectKind::kBiped:
      return kBipedObjectClassId;
    case ObjectKind::kDummy:
      return kDummyClassId;
    case ObjectKind::kTarget:
      return kTargetClassId;
    case ObjectKind::kSolid:
      return kSolidObjectClassId;
  }
  return Class_ID();
}

SClass_ID MemoryObject::SuperClassID() {
  return kind == ObjectKind::kDummy ? kHelperObjectSuperClassId : kGeomObjectSuperClassId;
}

BOOL MemoryObject::CanConvertToType(Class_ID type) {
  return type == kTriObjectClassId && (kind == ObjectKind::kMesh || kind == ObjectKind::kBiped);
}

// A mesh converts to itself and adds nothing to the count, so a caller compares the result with
// the source before calling DeleteThis. A Biped bone gives a new temporary with its own copy of
// the mesh on each call.
Object* MemoryObject::ConvertToType(TimeValue, Class_ID type) {
  if (!CanConvertToType(type)) return nullptr;
  if (kind == ObjectKind::kMesh) return this;
  auto* copy = new MemoryObject(scene_, ObjectKind::kMesh, true);
  copy->mesh = mesh;
  return copy;
}

void MemoryObject::DeleteThis() {
  // The scene holds its own objects by unique_ptr; deleting one here would free it twice, so the
  // call is only counted.
  if (!temporary_) {
    ++scene_->foreignDeletes;
    return;
  }
  // The counter is reached through a member, so it has to be updated before the object deletes
  // itself.
  --scene_->outstanding;
  delete this;
}

void* MemoryModifier::GetInterface(ULONG id) {
  if (classId_ != kPhysiqueClassId || id != kPhysiqueExportInterfaceId || !hasExportInterface) {
    return nullptr;
  }
  ++scene_->outstanding;
  // ReleaseInterface casts the void pointer back to IPhysiqueExport, so it must be made from
  // exactly that type.
  return static_cast<IPhysiqueExport*>(new PhysiqueExport(&scene_->outstanding, this));
}

void MemoryModifier::ReleaseInterface(ULONG id, void* object) {
  if (object == nullptr || id != kPhysiqueExportInterfaceId) return;
  delete static_cast<IPhysiqueExport*>(object);
  --scene_->outstanding;
}

BOOL MemoryParamBlock::GetValue(int id, TimeValue, float& v) {
  // On a bad id v is left as the caller set it.
  if (id < 0 || id > 3) return FALSE;
  v = values[id];
  return TRUE;
}

Texmap* MemoryMtl::GetSubTexmap(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= subMaps.size()) return nullptr;
  return subMaps[i];
}

// The derived object a node with modifiers shows as its object reference.
class MemoryNode::Derived final : public IDerivedObject {
 public:
  // Holds no state but the node and reads it on every call, so later changes to the node's object
  // or modifiers show through the same instance.
  explicit Derived(MemoryNode* node) : node_(node) {}
  Class_ID ClassID() override { return kDerivedObjectClassId; }
  SClass_ID SuperClassID() override { return kDerivedObjectSuperClassId; }
  BOOL CanConvertToType(Class_ID type) override {
    return node_->object != nullptr && node_->object->CanConvertToType(type);
  }
  Object* ConvertToType(TimeValue t, Class_ID type) override {
    return node_->object != nullptr ? node_->object->ConvertToType(t, type) : nullptr;
  }
  void DeleteThis() override { ++node_->scene_->foreignDeletes; }
  int NumModifiers() override { return static_cast<int>(node_->modifiers.size()); }
  Modifier* GetModifier(int index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= node_->modifiers.size()) return nullptr;
    return node_->modifiers[index];
  }
  Object* GetObjRef() override { return node_->object; }

 private:
  MemoryNode* node_;
};

MemoryNode::MemoryNode(MemoryScene* scene, MemoryNode* parent, std::string nodeName)
    : name(std::move(nodeName)), scene_(scene), parent_(parent) {}

// Defined below Derived because the unique_ptr member needs the complete type to delete it.
MemoryNode::~MemoryNode() = default;

INode* MemoryNode::GetChildNode(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= children_.size()) return nullptr;
  return children_[i];
}

Matrix3 MemoryNode::GetNodeTM(TimeValue t) {
  // The root must not reach WorldOf: its index_ stays 0, which is also the first added node's slot
  // in the cache.
  if (parent_ == nullptr) return Matrix3();
  return scene_->WorldOf(this, t);
}

Matrix3 MemoryNode::GetParentTM(TimeValue t) {
  return parent_ == nullptr ? Matrix3() : parent_->GetNodeTM(t);
}

Matrix3 MemoryNode::GetObjTMAfterWSM(TimeValue t) { return objectOffset * GetNodeTM(t); }

// Gives the object itself, whereas GetObjectRef wraps it in a Derived when the node has modifiers.
ObjectState MemoryNode::EvalWorldState(TimeValue, BOOL) { return ObjectState{object}; }

Object* MemoryNode::GetObjectRef() {
  if (modifiers.empty()) return object;
  // Made once and kept by the node, so repeated calls return the same pointer.
  if (!derived_) derived_ = std::make_unique<Derived>(this);
  return derived_.get();
}

void MemoryNode::AddModifier(MemoryModifier* m) {
  modifiers.push_back(m);
  // A modifier has one owner; adding it to a second node moves its Physique context there.
  m->owner = this;
}

MemoryScene::MemoryScene() : root_(std::make_unique<MemoryNode>(this, nullptr, "Scene Root")) {}

MemoryScene::~MemoryScene() = default;

MemoryNode* MemoryScene::AddNode(std::string name, MemoryNode* parent) {
  MemoryNode* under = parent != nullptr ? parent : root_.get();
  nodes_.push_back(std::make_unique<MemoryNode>(this, under, std::move(name)));
  MemoryNode* node = nodes_.back().get();
  node->index_ = nodes_.size() - 1;
  under->children_.push_back(node);
  // A node added to a built index keeps it valid: it only loses to an earlier node of its name.
  if (byNameBuilt_) byName_.try_emplace(node->name, node);
  // Cached arrays are sized for the old node count, so the new node's index would lie past their
  // end.
  worlds_.clear();
  worldTicks_.clear();
  lastWorlds_ = nullptr;
  return node;
}

MemoryNode* MemoryScene::FindNode(std::string_view name) {
  if (!byNameBuilt_) {
    byName_.clear();
    byName_.reserve(nodes_.size());
    // try_emplace keeps the entry already present, so the earliest node wins among duplicates.
    for (const auto& n : nodes_) byName_.try_emplace(n->name, n.get());
    byNameBuilt_ = true;
  }
  const auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

void MemoryScene::ForgetDerived() {
  byName_.clear();
  byNameBuilt_ = false;
  worlds_.clear();
  worldTicks_.clear();
  // Points into worlds_, so it must be reset whenever that map is cleared.
  lastWorlds_ = nullptr;
}

namespace {
// Cached world matrices across all ticks; about 64 bytes each. Beyond it the oldest tick goes.
constexpr std::size_t kCachedWorldMatrices = std::size_t{1} << 20;
}  // namespace

// Finds or creates the matrix table for tick t. Repeated requests for the same tick skip the map
// lookup, which suits a caller asking every node at one frame.
MemoryScene::TickWorlds& MemoryScene::WorldsAt(TimeValue t) {
  if (lastWorlds_ != nullptr && lastTick_ == t) return *lastWorlds_;
  auto it = worlds_.find(t);
  if (it == worlds_.end()) {
    const std::size_t perTick = nodes_.size() == 0 ? 1 : nodes_.size();
    // Evicts by order of creation, not of last use. With 1000 nodes, 1048 ticks fit, since 1049 *
    // 1000 exceeds 1048576. The empty check lets one tick be stored even when the nodes alone
    // exceed the limit.
    while (!worldTicks_.empty() && (worldTicks_.size() + 1) * perTick > kCachedWorldMatrices) {
      worlds_.erase(worldTicks_.front());
      worldTicks_.pop_front();
    }
    it = worlds_.emplace(t, TickWorlds{}).first;
    it->second.world.resize(nodes_.size());
    it->second.known.assign(nodes_.size(), 0);
    worldTicks_.push_back(t);
  }
  lastTick_ = t;
  // Map entries do not move on a rehash, so the pointer holds until its entry is erased; setting
  // it here also replaces one that the eviction above left dangling.
  lastWorlds_ = &it->second;
  return it->second;
}

Matrix3 MemoryScene::WorldOf(MemoryNode* node, TimeValue t) {
  TickWorlds& worlds = WorldsAt(t);
  if (worlds.known[node->index_] != 0) return worlds.world[node->index_];
  // Up to the first ancestor known at this tick (or the root), then down again: no recursion,
  // so a chain of any depth is safe.
  std::vector<MemoryNode*> path;
  for (MemoryNode* n = node; n->parent_ != nullptr && worlds.known[n->index_] == 0;
       n = n->parent_) {
    path.push_back(n);
  }
  // Parents come before children. For a chain A, B, C with A known, path is C, B; B is computed
  // from A's matrix, then C from B's.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    MemoryNode* n = *it;
    const MemoryNode* p = n->parent_;
    // The root has no slot of its own, so it is recognised by its null parent before the index is
    // used.
    const Matrix3 parentWorld = p->parent_ == nullptr ? Matrix3() : worlds.world[p->index_];
    worlds.world[n->index_] = n->transform.MatrixAt(t) * parentWorld;
    worlds.known[n->index_] = 1;
  }
  return worlds.world[node->index_];
}

MemoryObject* MemoryScene::AddObject(ObjectKind kind, Mesh mesh) {
  // Growing the vector moves only the unique_ptrs, so object pointers handed out earlier stay
  // valid.
  objects_.push_back(std::make_unique<MemoryObject>(this, kind, false));
  objects_.back()->mesh = std::move(mesh);
  return objects_.back().get();
}

MemoryModifier* MemoryScene::AddModifier(Class_ID classId) {
  modifiers_.push_back(std::make_unique<MemoryModifier>(this, classId));
  return modifiers_.back().get();
}

MemoryTexmap* MemoryScene::AddTexmap(bool bitmap) {
  texmaps_.push_back(std::make_unique<MemoryTexmap>(bitmap));
  return texmaps_.back().get();
}

MemoryMtl* MemoryScene::AddMaterial(std::string name) {
  materials_.push_back(std::make_unique<MemoryMtl>());
  materials_.back()->name = std::move(name);
  return materials_.back().get();
}

MemoryMtl* MemoryScene::FindMaterial(std::string_view name) {
  // A plain scan without an index, so a renamed material is found at once.
  for (const auto& m : materials_) {
    if (m->name == name) return m.get();
  }
  return nullptr;
}

}  // namespace tervalo::modelhost
