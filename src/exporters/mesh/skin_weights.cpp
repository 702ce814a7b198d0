/*
 * Reads a node's Physique modifier into one list of bone links per vertex. ReadSkinWeights finds
 * the modifier, opens its export interface and a context for the node, then turns each vertex's
 * bones into record ids through BoneId. Ids are positions in records_, so the records must be
 * gathered before a mesh is read.
 */
#include <cstring>
#include <string>

#include "exporters/common/clean_node_name.h"
#include "exporters/mesh/character_exporter.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/object.h"
#include "platform/modelhost/physique.h"

namespace tervalo::exporters {

using namespace modelhost;

// Only the modifiers of the node's outermost derived object are searched, and the first Physique
// found wins.
Modifier* CharacterExporter::FindPhysique(INode* node) {
  Object* obj = node->GetObjectRef();
  if (obj == nullptr || obj->SuperClassID() != kDerivedObjectSuperClassId) return nullptr;
  auto* derived = static_cast<IDerivedObject*>(obj);
  for (int i = 0; i < derived->NumModifiers(); ++i) {
    Modifier* m = derived->GetModifier(i);
    if (m != nullptr && m->ClassID() == kPhysiqueClassId) return m;
  }
  return nullptr;
}

// Bones are looked up by their cleaned names, the form the records hold: a bone whose name
// needs cleaning is still found.
bool CharacterExporter::BoneId(INode* bone, std::uint16_t* id) {
  *id = kNoBone;
  // A missing bone, or one without a record, is no failure: the id stays kNoBone and the link
  // keeps its weight.
  if (bone == nullptr) return true;
  char name[kCleanNameSize];
  std::strcpy(name, CleanNodeName(bone->GetName()));
  const std::int32_t found = FindRecordId(records_, name);
  if (found < 0) return true;
  // kNoBone is reserved as the mark for no bone, so an id equal to it cannot be stored either.
  if (found >= kNoBone) {
    return Fail("bone \"" + std::string(name) + "\" is object " + std::to_string(found) +
                "; 16-bit bone ids reach at most 65534");
  }
  *id = static_cast<std::uint16_t>(found);
  return true;
}

bool CharacterExporter::ReadSkinWeights(INode* node, std::vector<VertexWeights>* skin,
                                        bool* skinned) {
  skin->clear();
  *skinned = false;
  Modifier* modifier = FindPhysique(node);
  if (modifier == nullptr) return true;
  auto* exporter =
      static_cast<IPhysiqueExport*>(modifier->GetInterface(kPhysiqueExportInterfaceId));
  if (exporter == nullptr) return true;
  IPhyContextExport* context = exporter->GetContextInterface(node);
  if (context == nullptr) {
    modifier->ReleaseInterface(kPhysiqueExportInterfaceId, exporter);
    return true;
  }
  // Done before any vertex is fetched, so that vertices come as the rigid or blended rigid kinds
  // handled below.
  context->ConvertToRigid(TRUE);
  const int n = context->GetNumberVertices();
  bool ok = true;
  skin->assign(static_cast<std::size_t>(n > 0 ? n : 0), VertexWeights());
  for (int i = 0; i < n && ok; ++i) {
    IPhyVertexExport* vertex = context->GetVertexInterface(i);
    // The vertex keeps an empty link list, so later vertices stay at their own index.
    if (vertex == nullptr) continue;
    const int type = vertex->GetVertexType() & 0xFF;
    std::vector<BoneWeight>& links = (*skin)[static_cast<std::size_t>(i)].links;
    // The blended bit is tested first, as a blended vertex can name several bones; a plain rigid
    // one gets a single link of weight 1.
    if ((type & kPhysiqueBlendedVertex) != 0) {
      auto* blended = static_cast<IPhyBlendedRigidVertex*>(vertex);
      const int k = blended->GetNumberNodes();
      for (int j = 0; j < k && ok; ++j) {
        BoneWeight link;
        link.weight = blended->GetWeight(j);
        ok = BoneId(blended->GetNode(j), &link.bone);
        links.push_back(link);
      }
    } else if ((type & kPhysiqueRigidVertex) != 0) {
      BoneWeight link;
      link.weight = 1.0f;
      ok = BoneId(static_cast<IPhyRigidVertex*>(vertex)->GetNode(), &link.bone);
      links.push_back(link);
    }
    context->ReleaseVertexInterface(vertex);
  }
  // A failed bone lookup ends the loops through ok instead of returning, so the vertex, context
  // and interface are still released, innermost first.
  exporter->ReleaseContextInterface(context);
  modifier->ReleaseInterface(kPhysiqueExportInterfaceId, exporter);
  *skinned = ok;
  return ok;
}

}  // namespace tervalo::exporters
