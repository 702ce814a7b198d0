// The in-memory host scene: nodes with keyed transforms, objects (meshes, Biped bones, dummies,
// targets, geometry without a mesh), modifier stacks with Physique, materials and bitmap
// textures. Everything is owned by the MemoryScene and lives as long as it; pointers handed out
// stay valid. Tests and the scene-file reader build scenes through the public members below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/modelhost/class_id.h"
#include "platform/modelhost/inode.h"
#include "platform/modelhost/keyed_transform.h"
#include "platform/modelhost/material.h"
#include "platform/modelhost/mesh.h"
#include "platform/modelhost/object.h"
#include "platform/modelhost/physique.h"

namespace tervalo::modelhost {

class MemoryScene;
class MemoryNode;

// The kinds of object a node can show.
enum class ObjectKind {
  kMesh,    // a triangle-mesh object (converts to itself)
  kBiped,   // Biped bone geometry: converts to a new triangle mesh on every request
  kDummy,   // a helper: not geometry
  kTarget,  // a look-at target: geometry of class kTargetClassId, no mesh
  kSolid,   // geometry that cannot become a triangle mesh
};

class MemoryObject final : public TriObject {
 public:
  MemoryObject(MemoryScene* scene, ObjectKind kind, bool temporary);
  ~MemoryObject() override;
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override;
  BOOL CanConvertToType(Class_ID type) override;
  Object* ConvertToType(TimeValue t, Class_ID type) override;
  void DeleteThis() override;
  // The mesh of a kMesh or kBiped object (empty for the other kinds).
  Mesh& GetMesh() override { return mesh; }

  ObjectKind kind;
  Mesh mesh;

 private:
  MemoryScene* scene_;
  bool temporary_;
};

// One Physique vertex as the scene holds it.
struct PhysiqueLink {
  INode* bone = nullptr;
  float weight = 1.0f;
};
struct PhysiqueVertex {
  enum class Kind {
    kMissing,     // no vertex interface at all
    kUnassigned,  // an interface whose type is neither rigid nor blended
    kRigid,       // links[0] is the bone
    kBlended,     // links as given, weights not normalised
  };
  Kind kind = Kind::kUnassigned;
  std::vector<PhysiqueLink> links;
};

class MemoryModifier final : public Modifier {
 public:
  MemoryModifier(MemoryScene* scene, Class_ID classId) : scene_(scene), classId_(classId) {}
  Class_ID ClassID() override { return classId_; }
  SClass_ID SuperClassID() override { return kModifierSuperClassId; }
  // kPhysiqueExportInterfaceId on a Physique modifier with hasExportInterface: a new export
  // interface; anything else: null.
  void* GetInterface(ULONG id) override;
  void ReleaseInterface(ULONG id, void* object) override;

  // Physique data (used when ClassID() is kPhysiqueClassId).
  std::vector<PhysiqueVertex> vertices;
  bool hasExportInterface = true;
  bool hasContext = true;       // false: GetContextInterface answers null
  MemoryNode* owner = nullptr;  // the node whose stack holds the modifier

 private:
  MemoryScene* scene_;
  Class_ID classId_;
};

class MemoryParamBlock final : public IParamBlock2 {
 public:
  BOOL GetValue(int id, TimeValue t, float& v) override;
  // The crop rectangle: clip u, v, w, h.
  float values[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

class MemoryTexmap final : public BitmapTex {
 public:
  explicit MemoryTexmap(bool bitmap) : bitmap_(bitmap) {}
  Class_ID ClassID() override { return bitmap_ ? kBitmapTexClassId : kProceduralTexClassId; }
  void GetUVTransform(Matrix3& m) override { m = uvTransform; }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? &crop : nullptr; }
  const TCHAR* GetMapName() override { return mapName.c_str(); }

  std::string mapName;  // the bitmap's path (bitmap maps only)
  Matrix3 uvTransform;
  MemoryParamBlock crop;

 private:
  bool bitmap_;
};

class MemoryMtl final : public Mtl {
 public:
  Class_ID ClassID() override { return kStandardMaterialClassId; }
  const TCHAR* GetName() override { return name.c_str(); }
  int NumSubTexmaps() override { return static_cast<int>(subMaps.size()); }
  Texmap* GetSubTexmap(int i) override;

  std::string name;
  std::vector<Texmap*> subMaps;  // slots in order; null for an empty slot
};

class MemoryNode final : public INode {
 public:
  MemoryNode(MemoryScene* scene, MemoryNode* parent, std::string nodeName);
  ~MemoryNode() override;

  int NumberOfChildren() override { return static_cast<int>(children_.size()); }
  INode* GetChildNode(int i) override;
  INode* GetParentNode() override { return parent_; }
  BOOL IsRootNode() override { return parent_ == nullptr; }
  const TCHAR* GetName() override { return name.c_str(); }
  BOOL Selected() override { return selected; }
  Matrix3 GetNodeTM(TimeValue t) override;
  Matrix3 GetParentTM(TimeValue t) override;
  Matrix3 GetObjTMAfterWSM(TimeValue t) override;
  ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE) override;
  Object* GetObjectRef() override;
  Mtl* GetMtl() override { return material; }

  // Appends m to the top of the node's stack (modifiers[0] is the top) or below the others.
  void AddModifier(MemoryModifier* m);
  MemoryNode* Parent() { return parent_; }

  std::string name;  // bytes, any encoding
  bool selected = false;
  KeyedTransform transform;  // relative to the parent
  Matrix3 objectOffset;      // object space to pivot space
  MemoryObject* object = nullptr;
  MemoryMtl* material = nullptr;
  std::vector<MemoryModifier*> modifiers;  // stack order, top first

 private:
  friend class MemoryScene;
  class Derived;
  MemoryScene* scene_;
  MemoryNode* parent_;
  std::size_t index_ = 0;  // position in MemoryScene::Nodes() (unused for the root)
  std::vector<MemoryNode*> children_;
  std::unique_ptr<Derived> derived_;
};

class MemoryScene {
 public:
  MemoryScene();
  ~MemoryScene();
  MemoryScene(const MemoryScene&) = delete;
  MemoryScene& operator=(const MemoryScene&) = delete;

  MemoryNode* Root() { return root_.get(); }
  // A new node, last child of parent (the root when null).
  MemoryNode* AddNode(std::string name, MemoryNode* parent = nullptr);
  // The first node in creation order with exactly that name, or null. Names are looked up in
  // an index; after renaming a node or changing a transform once the scene was evaluated, call
  // ForgetDerived (a new MemoryInterface over the scene does so).
  MemoryNode* FindNode(std::string_view name);
  // Drops the name index and the cached world matrices. AddNode does so itself.
  void ForgetDerived();
  // Every node but the root, in creation order.
  const std::vector<std::unique_ptr<MemoryNode>>& Nodes() const { return nodes_; }

  MemoryObject* AddObject(ObjectKind kind, Mesh mesh = Mesh());
  MemoryModifier* AddModifier(Class_ID classId);
  MemoryTexmap* AddTexmap(bool bitmap);
  MemoryMtl* AddMaterial(std::string name);
  // The first material with that name, or null.
  MemoryMtl* FindMaterial(std::string_view name);

  int frameRate = 30;
  int ticksPerFrame = 160;
  Interval animRange;  // ticks

  // Host resources handed out and not yet handed back: Physique export, context and vertex
  // interfaces, and triangle meshes made by conversions. 0 after a well-behaved export.
  int outstanding = 0;
  // DeleteThis calls on objects the scene owns (a plug-in fault).
  int foreignDeletes = 0;

 private:
  friend class MemoryNode;
  std::unique_ptr<MemoryNode> root_;
  std::vector<std::unique_ptr<MemoryNode>> nodes_;
  std::vector<std::unique_ptr<MemoryObject>> objects_;
  std::vector<std::unique_ptr<MemoryModifier>> modifiers_;
  std::vector<std::unique_ptr<MemoryTexmap>> texmaps_;
  std::vector<std::unique_ptr<MemoryMtl>> materials_;

  // World matrices of the nodes at the ticks asked for lately, so that asking every node at
  // every frame costs one matrix product each instead of a walk up the parent chain.
  struct TickWorlds {
    std::vector<Matrix3> world;       // by node index
    std::vector<std::uint8_t> known;  // 1 where world holds the node's matrix
  };
  TickWorlds& WorldsAt(TimeValue t);
  Matrix3 WorldOf(MemoryNode* node, TimeValue t);
  std::unordered_map<TimeValue, TickWorlds> worlds_;
  std::deque<TimeValue> worldTicks_;  // ticks in worlds_, oldest first
  TimeValue lastTick_ = 0;
  TickWorlds* lastWorlds_ = nullptr;

  // The first node of each name; built on the first lookup after a change.
  std::unordered_map<std::string, MemoryNode*> byName_;
  bool byNameBuilt_ = false;
};

}  // namespace tervalo::modelhost
