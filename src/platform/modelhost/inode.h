// INode: one node of the host's scene tree. The scene root has no parent, shows no object and
// its matrices are the identity. Matrices are host matrices at tick t (world space, z up).
#pragma once

#include "platform/modelhost/host_types.h"
#include "platform/modelhost/material.h"
#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/object.h"

namespace tervalo::modelhost {

class INode {
 public:
  virtual ~INode() = default;
  virtual int NumberOfChildren() = 0;
  // Child i (0 <= i < NumberOfChildren()) in the host's order; null outside the range.
  virtual INode* GetChildNode(int i) = 0;
  // The parent; the scene root for a top-level node, null for the root itself.
  virtual INode* GetParentNode() = 0;
  virtual BOOL IsRootNode() = 0;
  // The node's name: bytes as the artist typed them (any encoding), never null.
  virtual const TCHAR* GetName() = 0;
  virtual BOOL Selected() = 0;
  // The node's world matrix (its pivot) at t.
  virtual Matrix3 GetNodeTM(TimeValue t) = 0;
  // The parent's world matrix at t (identity under the root).
  virtual Matrix3 GetParentTM(TimeValue t) = 0;
  // The matrix that takes the object's own vertices to world space at t: the object offset
  // from the pivot, then the node's world matrix (there are no space warps).
  virtual Matrix3 GetObjTMAfterWSM(TimeValue t) = 0;
  // The object at the end of the node's pipeline at t (evalHidden: hidden nodes too).
  virtual ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE) = 0;
  // The node's own object reference: its derived object when it has modifiers, else its base
  // object; null for the root.
  virtual Object* GetObjectRef() = 0;
  // The node's material, or null.
  virtual Mtl* GetMtl() = 0;
};

}  // namespace tervalo::modelhost
