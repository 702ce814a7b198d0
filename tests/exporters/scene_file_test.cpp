/*
 * Scene texts written inline go through ParseSceneText, and the result is then walked as an
 * exporter would walk the modelling host: nodes, evaluated objects, materials, modifiers and
 * weight contexts. What such a walk borrows or converts is counted in the scene's outstanding
 * field, so calls that get something are paired with the calls that give it back. Another test
 * evaluates node matrices at chosen ticks, and a table of broken texts pins the exact refusal
 * messages. The mesh test needs no scene: it fills a Mesh by hand and rebuilds its normals once
 * per smoothing setup.
 */
#include "platform/modelhost/scene_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/modelhost/class_id.h"
#include "platform/modelhost/host_globals.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/physique.h"

namespace tervalo::modelhost {
namespace {

// The body is pasted straight after the version number, so a non-empty one must begin with a
// comma. A failed parse is recorded with the parser's message but still returns null, which is why
// callers assert the pointer before using it.
std::unique_ptr<MemoryScene> Parse(const std::string& body) {
  std::string error;
  auto scene =
      ParseSceneText("{\"format\": \"tervalo-scene\", \"version\": 1" + body + "}", &error);
  EXPECT_TRUE(scene) << error;
  return scene;
}

// The tolerance applies to each coordinate separately and is absolute, so it suits the small
// coordinates used here and would be too tight for large ones.
void ExpectNear(const Point3& a, const Point3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(SceneFile, ReadsTimingTreeObjectsMaterialsAndPhysique) {
  // Node order matters in this text: a parent must come before its children, and children keep the
  // order in which they are listed.
  auto scene = Parse(R"(,
    "frameRate": 25, "ticksPerFrame": 192, "animationRange": [2, 40],
    "materials": [{"name": "skin", "maps": [null, {"bitmap": "D:\\m\\a.bmp", "crop": [0.5, 0, 0.5, 1]},
                                           {"procedural": "noise"}]}],
    "nodes": [
      {"name": "Bip01", "object": "biped", "selected": true},
      {"name": "Help", "object": "dummy"},
      {"name": "Look", "object": "target", "parent": "Help"},
      {"name": "Body", "material": "skin", "parent": "Help",
       "object": {"type": "mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
       "modifiers": [{"type": "other"},
                     {"type": "physique", "vertices": [{"rigid": "Bip01"}, null,
                       {"blended": [{"bone": "Bip01", "weight": 0.25}, {"bone": "Look", "weight": 0.5}]}]}]}
    ])");
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->frameRate, 25);
  EXPECT_EQ(scene->ticksPerFrame, 192);
  // Frames are turned into ticks on reading: frame 2 at 192 ticks per frame starts the range at
  // 384.
  EXPECT_EQ(scene->animRange.start, 384);
  EXPECT_EQ(scene->animRange.end, 40 * 192);
  MemoryInterface host(*scene);
  EXPECT_EQ(GetTicksPerFrame(), 192);
  EXPECT_EQ(GetFrameRate(), 25);

  INode* root = host.GetRootNode();
  // Four nodes are listed, but Look and Body hang under Help, so the root has just the two that
  // name no parent.
  ASSERT_EQ(root->NumberOfChildren(), 2);
  EXPECT_TRUE(root->IsRootNode());
  // The root carries no object, so code that walks from it must test obj before using it.
  EXPECT_EQ(root->EvalWorldState(0).obj, nullptr);
  INode* bip = root->GetChildNode(0);
  EXPECT_STREQ(bip->GetName(), "Bip01");
  EXPECT_TRUE(bip->Selected());
  EXPECT_EQ(bip->GetParentNode(), root);
  Object* bone = bip->EvalWorldState(0).obj;
  EXPECT_EQ(bone->ClassID(), kBipedObjectClassId);
  EXPECT_EQ(bone->SuperClassID(), kGeomObjectSuperClassId);
  // A Biped bone converts to a new mesh each time; the copy is the caller's to delete.
  Object* copy = bone->ConvertToType(0, kTriObjectClassId);
  // Stop here if the bone itself came back, because DeleteThis below is meant for a converted copy
  // and not for the scene's own object.
  ASSERT_NE(copy, bone);
  EXPECT_EQ(static_cast<TriObject*>(copy)->GetMesh().getNumVerts(), 8);
  EXPECT_EQ(scene->outstanding, 1);
  copy->DeleteThis();
  EXPECT_EQ(scene->outstanding, 0);

  INode* help = root->GetChildNode(1);
  EXPECT_EQ(help->EvalWorldState(0).obj->SuperClassID(), kHelperObjectSuperClassId);
  ASSERT_EQ(help->NumberOfChildren(), 2);
  EXPECT_EQ(help->GetChildNode(0)->EvalWorldState(0).obj->ClassID(), kTargetClassId);
  // A target has no mesh form, so callers ask CanConvertToType before converting.
  EXPECT_FALSE(help->GetChildNode(0)->EvalWorldState(0).obj->CanConvertToType(kTriObjectClassId));

  INode* body = help->GetChildNode(1);
  Object* mesh = body->EvalWorldState(0).obj;
  // An object that is already a mesh converts to itself. Comparing the two pointers is how a
  // caller knows whether there is a copy to delete.
  EXPECT_EQ(mesh->ConvertToType(0, kTriObjectClassId), mesh);
  Mtl* material = body->GetMtl();
  ASSERT_NE(material, nullptr);
  // The null entry keeps its slot, so a map's index is its position in the list: 3 slots, with the
  // first one empty.
  ASSERT_EQ(material->NumSubTexmaps(), 3);
  EXPECT_EQ(material->GetSubTexmap(0), nullptr);
  Texmap* map = material->GetSubTexmap(1);
  EXPECT_EQ(map->ClassID(), kBitmapTexClassId);
  EXPECT_STREQ(static_cast<BitmapTex*>(map)->GetMapName(), "D:\\m\\a.bmp");
  float clipU = 0;
  ASSERT_TRUE(map->GetParamBlock(0)->GetValue(kBitmapParamClipU, 0, clipU));
  EXPECT_EQ(clipU, 0.5f);
  EXPECT_EQ(material->GetSubTexmap(2)->ClassID(), kProceduralTexClassId);

  Object* ref = body->GetObjectRef();
  // GetObjectRef gives the modifier stack while EvalWorldState gave the mesh beneath it. The class
  // is checked first because static_cast would accept a wrong type silently.
  ASSERT_EQ(ref->SuperClassID(), kDerivedObjectSuperClassId);
  auto* derived = static_cast<IDerivedObject*>(ref);
  ASSERT_EQ(derived->NumModifiers(), 2);
  EXPECT_EQ(derived->GetModifier(0)->ClassID(), kOtherModifierClassId);
  Modifier* physique = derived->GetModifier(1);
  EXPECT_EQ(physique->ClassID(), kPhysiqueClassId);
  EXPECT_EQ(derived->GetModifier(0)->GetInterface(kPhysiqueExportInterfaceId), nullptr);
  auto* exporter =
      static_cast<IPhysiqueExport*>(physique->GetInterface(kPhysiqueExportInterfaceId));
  ASSERT_NE(exporter, nullptr);
  // A context belongs to one node: Bip01 serves as a bone but has no physique modifier of its own,
  // so it gets null.
  EXPECT_EQ(exporter->GetContextInterface(bip), nullptr);
  IPhyContextExport* context = exporter->GetContextInterface(body);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->GetNumberVertices(), 3);
  IPhyVertexExport* v0 = context->GetVertexInterface(0);
  // Until ConvertToRigid is called, even a vertex written as rigid reports the deformable type.
  // The vertex is therefore given back and fetched again after the conversion.
  EXPECT_EQ(v0->GetVertexType(), kPhysiqueDeformableVertex);
  context->ReleaseVertexInterface(v0);
  context->ConvertToRigid(TRUE);
  v0 = context->GetVertexInterface(0);
  ASSERT_EQ(v0->GetVertexType(), kPhysiqueRigidVertex);
  EXPECT_EQ(static_cast<IPhyRigidVertex*>(v0)->GetNode(), bip);
  // A null vertex entry is counted among the 3 but has no interface, so callers must test for
  // null, and there is nothing to release.
  EXPECT_EQ(context->GetVertexInterface(1), nullptr);
  IPhyVertexExport* v2 = context->GetVertexInterface(2);
  ASSERT_EQ(v2->GetVertexType(), kPhysiqueBlendedVertex);
  auto* blended = static_cast<IPhyBlendedRigidVertex*>(v2);
  ASSERT_EQ(blended->GetNumberNodes(), 2);
  // Weights come through as written: 0.25 and 0.5 add up to 0.75 and are not rescaled, otherwise
  // the first would read as one third.
  EXPECT_EQ(blended->GetWeight(0), 0.25f);
  EXPECT_EQ(blended->GetNode(1), help->GetChildNode(0));
  // Vertices go back before their context, and the context before the interface that made it. The
  // count below reaches 0 only if none was forgotten.
  context->ReleaseVertexInterface(v0);
  context->ReleaseVertexInterface(v2);
  exporter->ReleaseContextInterface(context);
  physique->ReleaseInterface(kPhysiqueExportInterfaceId, exporter);
  EXPECT_EQ(scene->outstanding, 0);
}

TEST(SceneFile, TransformsComposeAndKeysInterpolate) {
  // With 100 ticks per frame, the position keys at frames 10 and 20 and the rotation keys at ticks
  // 1000 and 2000 cover the same span, so tick 1500 is halfway through both. The object offset of
  // 5 along z is doubled by the child's scale and ends up at 10.
  auto scene = Parse(R"(, "ticksPerFrame": 100,
    "nodes": [
      {"name": "Parent", "position": [10, 0, 0], "rotation": {"axis": [0, 0, 1], "angle": 90}},
      {"name": "Child", "parent": "Parent", "position": [1, 0, 0], "scale": [2, 2, 2],
       "objectOffset": {"position": [0, 0, 5]},
       "keys": {"position": [{"frame": 10, "value": [1, 0, 0]}, {"frame": 20, "value": [3, 0, 0]}],
                "rotation": [{"tick": 1000, "axis": [0, 0, 1], "angle": 0},
                             {"tick": 2000, "axis": [0, 0, 1], "angle": 90}]}},
      {"name": "Fixed", "matrix": [[0, 1, 0], [-1, 0, 0], [0, 0, 1], [4, 5, 6]]}
    ])");
  ASSERT_TRUE(scene);
  MemoryNode* parent = scene->FindNode("Parent");
  MemoryNode* child = scene->FindNode("Child");
  // The parent turns x into y and sits at (10, 0, 0).
  ExpectNear(Point3(1, 0, 0) * parent->GetNodeTM(0), Point3(10, 1, 0));
  // Before the first key the first key holds; the child sits one unit along the parent's x.
  ExpectNear(child->GetNodeTM(0).GetTrans(), Point3(10, 1, 0));
  // Halfway between the keys x is 2. The parent turns (2, 0, 0) into (0, 2, 0) and adds its own
  // (10, 0, 0).
  ExpectNear(child->GetNodeTM(1500).GetTrans(), Point3(10, 2, 0));
  // Past the last key its value holds: x stays 3.
  ExpectNear(child->GetNodeTM(5000).GetTrans(), Point3(10, 3, 0));
  EXPECT_EQ(child->GetParentTM(1500), parent->GetNodeTM(1500));
  // Halfway through the rotation keys: 45 degrees more than the parent, with scale 2.
  const Point3 x = VectorTransform(child->GetNodeTM(1500), Point3(1, 0, 0));
  // Ninety degrees from the parent and 45 from the keys make 135, so a unit x of length 2 lands at
  // (-1.414, 1.414). VectorTransform leaves the translation out.
  ExpectNear(x, Point3(-std::sqrt(2.0f), std::sqrt(2.0f), 0), 1e-4f);
  // The object offset is applied before the node's matrix.
  ExpectNear(child->GetObjTMAfterWSM(0).GetTrans(), Point3(10, 1, 10));
  // The fourth row is the translation: (1, 0, 0) picks the first row (0, 1, 0), and adding (4, 5,
  // 6) gives (4, 6, 6).
  ExpectNear(Point3(1, 0, 0) * scene->FindNode("Fixed")->GetNodeTM(700), Point3(4, 6, 6));
}

TEST(SceneFile, RefusesWithTheElementNamed) {
  // These are whole documents and do not go through Parse, since the header itself is among the
  // things refused.
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"format": "other", "version": 1})", "\"format\" must be \"tervalo-scene\""},
      {R"({"format": "tervalo-scene", "version": 2})", "\"version\" must be 1"},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A"}, {"name": "A"}]})",
       "nodes[1]: a node named \"A\" already exists"},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A", "parent": "B"}]})",
       "nodes[0].parent: no earlier node is named \"B\""},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A",
          "object": {"type": "mesh", "vertices": [[0,0,0]], "faces": [[0, 0, 1]]}}]})",
       "nodes[0] \"A\".object.faces[0][2]: index 1 is not below 1"},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A",
          "object": {"type": "mesh", "vertices": [[0,0,0]], "faces": [[0, 0, 0]],
                     "textureVertices": [[0, 0]], "textureFaces": []}}]})",
       "nodes[0] \"A\".object.textureFaces: must hold one entry per face"},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A",
          "keys": {"position": [{"frame": 2, "value": [0,0,0]}, {"frame": 1, "value": [0,0,0]}]}}]})",
       "nodes[0] \"A\".keys.position[1]: key times must increase"},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A",
          "matrix": [[1,0,0],[0,1,0],[0,0,1],[0,0,0]], "position": [1, 2, 3]}]})",
       "nodes[0] \"A\": \"matrix\" cannot be combined with position, rotation, scale or keys"},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A", "material": "m"}]})",
       "nodes[0] \"A\".material: no material is named \"m\""},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A",
          "modifiers": [{"type": "physique", "vertices": [{"rigid": "Nobody"}]}]}]})",
       "nodes[0] \"A\".modifiers[0].vertices[0].rigid: no node is named \"Nobody\""},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A", "object": "cone"}]})",
       "nodes[0] \"A\".object: unknown object type \"cone\""},
      {R"({"format": "tervalo-scene", "version": 1, "nodes": [{"name": "A", "position": [1, 2]}]})",
       "nodes[0] \"A\".position: must be an array of 3 numbers"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ParseSceneText(c.text, &error), nullptr) << c.text;
    // The whole message is compared, including the path to the element, so rewording a refusal in
    // the parser means changing this table.
    EXPECT_EQ(error, c.reason) << c.text;
  }
  std::string error;
  EXPECT_EQ(ParseSceneText("{\"format\": ", &error), nullptr);
  // Just a fragment is required here, which leaves the rest of the syntax error's wording free.
  EXPECT_NE(error.find("parse error"), std::string::npos) << error;
  EXPECT_EQ(LoadSceneFile("no/such/scene.json", &error), nullptr);
  // Finding the text at position 0 makes this a prefix test, so more detail may follow it.
  EXPECT_EQ(error.rfind("no/such/scene.json: cannot open the file", 0), 0u) << error;
}

TEST(HostMesh, BuildNormalsBySmoothingGroup) {
  // Two faces folded along the edge 0-1: one in the z = 0 plane, one in the x = 0 plane.
  Mesh mesh;
  mesh.verts = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  // The vertex order decides the side: edges (0, 1, 0) and (1, 0, 0) cross to (0, 0, -1) for face
  // 0, and face 1 gives (-1, 0, 0).
  mesh.faces = {{{0, 1, 2}, 0}, {{0, 3, 1}, 0}};
  struct Case {
    DWORD group0, group1;
    DWORD expectedFlags;  // of vertex 0
  };
  // Groups are bit masks, and faces sharing a bit are smoothed together: 3 and 2 share bit 2, so
  // vertex 0 has one normal; 1 and 2 share nothing and give two; group 0 gives none.
  const Case cases[] = {{1, 1, 1}, {1, 2, 2}, {0, 0, 0}, {3, 2, 1}};
  for (const Case& c : cases) {
    mesh.faces[0].smGroup = c.group0;
    mesh.faces[1].smGroup = c.group1;
    // The same mesh is rebuilt for each case, so results of the previous case must be replaced and
    // not added to.
    mesh.buildNormals();
    ExpectNear(mesh.getFaceNormal(0), Point3(0, 0, -1));
    ExpectNear(mesh.getFaceNormal(1), Point3(-1, 0, 0));
    const RVertex& rv = mesh.getRVert(0);
    EXPECT_EQ(rv.rFlags, c.expectedFlags);
    // A single normal is kept in rn, while several are kept in ern in face order.
    if (c.expectedFlags == 1) ExpectNear(rv.rn.normal, Normalize(Point3(-1, 0, -1)));
    if (c.expectedFlags == 2) {
      ASSERT_EQ(rv.ern.size(), 2u);
      ExpectNear(rv.ern[0].normal, Point3(0, 0, -1));
      ExpectNear(rv.ern[1].normal, Point3(-1, 0, 0));
    }
    // Vertex 2 belongs to face 0 only.
    EXPECT_EQ(mesh.getRVert(2).rFlags, c.group0 != 0 ? 1u : 0u);
  }
  // A specified normal overrides smoothing and is brought to unit length, (0, 3, 0) becoming (0,
  // 1, 0). Its flag is added to the count in the low bits.
  mesh.setSpecifiedNormal(0, Point3(0, 3, 0));
  mesh.buildNormals();
  EXPECT_EQ(mesh.getRVert(0).rFlags, kSpecifiedNormal | 1);
  ExpectNear(mesh.getRVert(0).rn.normal, Point3(0, 1, 0));
}

}  // namespace
}  // namespace tervalo::modelhost
