// Physique's export interface: per mesh vertex, the bone (rigid) or bones and weights (blended)
// that move it. Asked from the Physique modifier with GetInterface(kPhysiqueExportInterfaceId);
// every interface handed out is handed back by the matching release.
#pragma once

#include "platform/modelhost/host_types.h"

namespace tervalo::modelhost {

class INode;

inline constexpr ULONG kPhysiqueExportInterfaceId = 0x00100100;

// Vertex types (low byte of GetVertexType). A context hands out deformable vertices until it is
// converted to rigid ones.
inline constexpr int kPhysiqueRigidVertex = 1;
inline constexpr int kPhysiqueDeformableVertex = 2;
inline constexpr int kPhysiqueBlendedVertex = 4;

class IPhyVertexExport {
 public:
  virtual ~IPhyVertexExport() = default;
  virtual int GetVertexType() = 0;
};

// kPhysiqueRigidVertex: one bone, weight 1.
class IPhyRigidVertex : public IPhyVertexExport {
 public:
  virtual INode* GetNode() = 0;
};

// kPhysiqueBlendedVertex: bones with weights as Physique holds them (not normalised).
class IPhyBlendedRigidVertex : public IPhyVertexExport {
 public:
  virtual int GetNumberNodes() = 0;
  virtual INode* GetNode(int i) = 0;
  virtual float GetWeight(int i) = 0;
};

// The Physique data of one node.
class IPhyContextExport {
 public:
  virtual ~IPhyContextExport() = default;
  // Makes every vertex rigid or blended; with deformable TRUE the deformable ones too.
  virtual void ConvertToRigid(BOOL deformable) = 0;
  virtual int GetNumberVertices() = 0;
  // Vertex i's interface, or null for a vertex Physique holds nothing for.
  virtual IPhyVertexExport* GetVertexInterface(int i) = 0;
  virtual void ReleaseVertexInterface(IPhyVertexExport* vertex) = 0;
};

class IPhysiqueExport {
 public:
  virtual ~IPhysiqueExport() = default;
  // The context of node, or null when this Physique does not deform node.
  virtual IPhyContextExport* GetContextInterface(INode* node) = 0;
  virtual void ReleaseContextInterface(IPhyContextExport* context) = 0;
};

}  // namespace tervalo::modelhost
