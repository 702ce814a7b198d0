// CharacterExporter: the character plug-in's scene-export object. DoExport walks the host scene
// and writes the TCE file (revision 2.1) and its "(TCE).txt" dump beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exporters/common/export_frame.h"
#include "exporters/mesh/node_record.h"
#include "platform/modelhost/inode.h"
#include "platform/modelhost/interface.h"
#include "platform/modelhost/mesh.h"

namespace tervalo::exporters {

// The texture-name table holds one name per material.
inline constexpr int kMaxMaterials = 24;
inline constexpr int kTextureNameSize = 128;

class CharacterExporter final : public ExportFrame {
 public:
  // Writes name (the TCE file) and name minus its last four characters plus "(TCE).txt", each
  // through a temporary file renamed into place once complete. Returns 1 when both were
  // written (also after a cancel, with the nodes gathered until then), 0 when a file cannot be
  // created or the scene exceeds what the format holds (too many materials, a name or texture
  // name too long, a mesh beyond 16-bit indices, ...): then the reason is in the host's log and
  // neither target is touched. Uses only name, host and options bit 0 (SCENE_EXPORT_SELECTED).
  int DoExport(const modelhost::TCHAR* name, modelhost::ExpInterface* ei,
               modelhost::Interface* host, modelhost::BOOL suppressPrompts,
               modelhost::DWORD options) override;

  // The record's matrix from a host world matrix: y and z exchanged in rows and columns, each
  // element rounded to four decimals, fourth column (0, 0, 0, 1).
  static void ConvertNodeMatrix(const modelhost::Matrix3& m, NodeRecord& record);

 private:
  bool Export(modelhost::INode* root) override;
  void CollectMaterials(modelhost::INode* node);
  bool CollectGeometryNodes(modelhost::INode* node);
  bool IsRecordNode(modelhost::INode* node) override;
  bool FillNodeRecord(modelhost::INode* node);
  bool ReadMaterialTexture(modelhost::Mtl* material, int i);
  bool ExtractMesh(modelhost::INode* node, NodeRecord& record);
  modelhost::Modifier* FindPhysique(modelhost::INode* node);
  // skin empty and *skinned false when the node has no usable Physique.
  bool ReadSkinWeights(modelhost::INode* node, std::vector<VertexWeights>* skin, bool* skinned);
  bool BoneId(modelhost::INode* bone, std::uint16_t* id);
  void WriteTceHeader();
  void WriteTceObjects();
  void FlushDump(bool force);

  std::string dumpText_;
  std::int32_t nodesTotal_ = 0;
  std::int32_t nodesDone_ = 0;
  std::vector<modelhost::Mtl*> materials_;
  std::vector<NodeRecord> records_;  // records made = records_.size()
  char textureNames_[kMaxMaterials][kTextureNameSize] = {};
};

}  // namespace tervalo::exporters
