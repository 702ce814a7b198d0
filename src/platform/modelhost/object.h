// The host's scene objects: the object a node shows (geometry, helper, target), the
// triangle-mesh object others convert to, modifiers, and the derived object that carries a
// node's modifier stack. Objects belong to the scene unless a conversion made a new one.
#pragma once

#include "platform/modelhost/class_id.h"
#include "platform/modelhost/host_types.h"
#include "platform/modelhost/mesh.h"

namespace tervalo::modelhost {

class Object {
 public:
  virtual ~Object() = default;
  virtual Class_ID ClassID() = 0;
  virtual SClass_ID SuperClassID() = 0;
  virtual BOOL CanConvertToType(Class_ID type) = 0;
  // The object converted to type at time t: this object itself when it already is one,
  // otherwise a new object that the caller releases with DeleteThis; null when it cannot.
  virtual Object* ConvertToType(TimeValue t, Class_ID type) = 0;
  // Releases an object that a conversion made. Objects owned by the scene ignore it.
  virtual void DeleteThis() = 0;
};

// The result of evaluating a node's pipeline: the object at the end, or null for a node that
// shows nothing (the scene root).
struct ObjectState {
  Object* obj = nullptr;
};

// A triangle-mesh object (class kTriObjectClassId).
class TriObject : public Object {
 public:
  virtual Mesh& GetMesh() = 0;
};

// A modifier of a node's stack. Extra interfaces (Physique's export interface) are asked for by
// id and handed back with ReleaseInterface.
class Modifier {
 public:
  virtual ~Modifier() = default;
  virtual Class_ID ClassID() = 0;
  virtual SClass_ID SuperClassID() = 0;
  // The interface with that id, or null when the modifier has none.
  virtual void* GetInterface(ULONG id) = 0;
  virtual void ReleaseInterface(ULONG id, void* object) = 0;
};

// An object carrying modifiers (super class kDerivedObjectSuperClassId): the modifiers in stack
// order (0 is the top) over the object they modify.
class IDerivedObject : public Object {
 public:
  virtual int NumModifiers() = 0;
  virtual Modifier* GetModifier(int index) = 0;
  virtual Object* GetObjRef() = 0;
};

}  // namespace tervalo::modelhost
