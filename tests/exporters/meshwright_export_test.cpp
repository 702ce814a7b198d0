/*
 * Runs the Meshwright export on small scenes, written as JSON text or put together in memory, and
 * checks what comes out. SceneFrom makes the scene; ExportScene runs the plugin and hands back the
 * result code, the log, the progress, the raw bytes, the text dump and the records read from the
 * file. Tests of refused exports call RunPluginExport themselves, because they check files already
 * on disk or paths that cannot be created. Scenes use the host's axes, and results are expected
 * with y and z exchanged. The last test feeds an exported file to LoadTce.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/memory_scene.h"
#include "plugin_fixture.h"
#include "support/recording_ui.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;
using testing::Exported;
using testing::ExportScene;
using testing::SceneFrom;
using testing::TemporaryFilesHere;

// A triangle in the host's z = 0 plane, counter-clockwise seen from +z.
constexpr const char* kTriangle =
    R"({"type": "mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]})";

// Both arguments are pasted into the JSON as they are. A quote in name must come already escaped,
// and extra holds whole members without a leading comma; the comma is added only when extra is not
// empty, since a trailing one would spoil the JSON.
std::string Node(const std::string& name, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "object": )" + kTriangle + (extra.empty() ? "" : ", ") +
         extra + "}";
}

// A bad index is reported and answered with an empty record, so the caller's next checks fail
// instead of reading past the end. ASSERT_LT cannot be used here because it returns without a
// value. A valid index gives a reference into e, which has to outlive it.
const TceObjectRecord& Object(const Exported& e, std::size_t i) {
  static const TceObjectRecord kNone;
  EXPECT_LT(i, e.doc.objects.size());
  return i < e.doc.objects.size() ? e.doc.objects[i] : kNone;
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A cube of the given half size: 8 vertices, 12 faces (one smoothing group per side) and, per
// side, its own 4 texture vertices: 24 texture vertices in all.
Mesh TexturedBox(float h) {
  Mesh mesh;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the sign of x, y and z: vertex 5 is (h, -h, h).
    mesh.verts.emplace_back((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
  }
  // Corners run counter-clockwise seen from outside. For the first side, 0 to 2 is +y and 2 to 3
  // is +x, whose cross product points to -z, out of the box. Each vertex number appears in three
  // sides.
  const DWORD quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int s = 0; s < 6; ++s) {
    const DWORD b = static_cast<DWORD>(mesh.tVerts.size());
    // Side s covers u from s to s + 1, so the three sides that meet at a vertex give it three
    // different coordinate pairs. Vertex 0 gets (0, 0), (2, 0) and (4, 0).
    for (const auto& t : uv) mesh.tVerts.emplace_back(t[0] + static_cast<float>(s), t[1], 0.0f);
    const DWORD* q = quads[s];
    mesh.faces.push_back({{q[0], q[1], q[2]}, 1u << s});
    mesh.faces.push_back({{q[0], q[2], q[3]}, 1u << s});
    // Numbered like the corners of the face pushed beside it: entry k of tvFace belongs to entry k
    // of faces, and b is the first of this side's four texture vertices.
    mesh.tvFace.push_back({{b, b + 1, b + 2}});
    mesh.tvFace.push_back({{b, b + 2, b + 3}});
  }
  return mesh;
}

TEST(MeshwrightExport, OneMeshUnderTheRoot) {
  auto scene = SceneFrom(R"("frameRate": 25, "ticksPerFrame": 192, "nodes": [)" +
                         Node("Tri", R"("position": [1, 2, 3])") + "]");
  const Exported e = ExportScene(*scene, "one_mesh.tce");
  // Fatal, because the checks below mean nothing when no file was written.
  ASSERT_EQ(e.result, 1);
  EXPECT_TRUE(e.log.empty());
  EXPECT_EQ(e.doc.revision, kTceRevision21);
  EXPECT_EQ(e.doc.title, "Tervalo Character File V2.1 QUILMAR R&D 3 Dept.");
  EXPECT_EQ(e.doc.firstFrame, 0);
  EXPECT_EQ(e.doc.lastFrame, 0);
  EXPECT_EQ(e.doc.frameRate, 25);
  EXPECT_EQ(e.doc.ticksPerFrame, 192);
  ASSERT_EQ(e.doc.objects.size(), 1u);
  const TceObjectRecord& r = Object(e, 0);
  EXPECT_EQ(r.id, 0);
  EXPECT_EQ(r.name, "Tri");
  EXPECT_EQ(r.parentId, -1);
  EXPECT_EQ(r.parentName, "");
  EXPECT_EQ(r.textureName, "");
  // y and z exchanged: the host's (1, 2, 3) is the system's (1, 3, 2).
  EXPECT_EQ(r.bindWorld.m41, 1.0f);
  EXPECT_EQ(r.bindWorld.m42, 3.0f);
  EXPECT_EQ(r.bindWorld.m43, 2.0f);
  ASSERT_EQ(r.vertices.size(), 3u);
  // Vertices are stored in world space: the host's (1, 0, 0) moved by (1, 2, 3) is (2, 2, 3), and
  // the exchange makes it (2, 3, 2).
  ExpectNear(r.vertices[1].position, {2, 3, 2});
  ExpectNear(r.vertices[2].position, {1, 3, 3});
  ExpectNear(r.vertices[0].normal, {0, 1, 0});
  // Exchanging two axes mirrors the triangle. Writing 0, 2, 1 for the host's 0, 1, 2 keeps the
  // cross product of its edges on the side of the normal, +y.
  EXPECT_EQ(r.indices, (std::vector<std::uint16_t>{0, 2, 1}));
  EXPECT_TRUE(r.weights.empty());
  EXPECT_EQ(e.progressTitle, "Data Exporting...");
  EXPECT_EQ(e.progress, std::vector<int>{50});  // one of two nodes, the root counted
  // The size is the length of the name. A node without a parent has an empty line where the parent
  // line would stand.
  EXPECT_NE(e.dump.find("\t오브젝트 ID : 0 (Tri, size:3)\n\n\tMatrix Data\n"), std::string::npos);
  EXPECT_TRUE(TemporaryFilesHere().empty());
}

TEST(MeshwrightExport, ParentLinks) {
  auto scene = SceneFrom(R"("nodes": [
    {"name": "Dummy01", "object": "dummy"},
    )" + Node("Hip", R"("parent": "Dummy01")") +
                         "," + Node("Leg", R"("parent": "Hip")") + "]");
  const Exported e = ExportScene(*scene, "parents.tce");
  ASSERT_EQ(e.result, 1);
  ASSERT_EQ(e.doc.objects.size(), 2u);
  // A parent that is no geometry is named but has no id.
  EXPECT_EQ(Object(e, 0).parentName, "Dummy01");
  EXPECT_EQ(Object(e, 0).parentId, -1);
  // Ids count records, not nodes: Hip is the second node of the scene but the first record, so
  // Leg's parentId is 0.
  EXPECT_EQ(Object(e, 1).parentName, "Hip");
  EXPECT_EQ(Object(e, 1).parentId, 0);
  EXPECT_NE(e.dump.find("\tParent 오브젝트 ID : 0 (Hip, size:3)\n\n"), std::string::npos);
}

TEST(MeshwrightExport, NamesAreCleaned) {
  // The raw string keeps its backslashes, so the JSON reader sees escaped quotes. The second name
  // is two Korean characters of three UTF-8 bytes each.
  auto scene = SceneFrom(R"("nodes": [)" + Node(R"(say \"hi\")") + "," +
                         Node("\xEB\xAA\xB8\xED\x86\xB5") + "]");
  const Exported e = ExportScene(*scene, "names.tce");
  ASSERT_EQ(e.result, 1);
  EXPECT_EQ(Object(e, 0).name, "say 'hi'");
  // One underscore for each byte, not for each character: two characters give six.
  EXPECT_EQ(Object(e, 1).name, "______");
  EXPECT_NE(e.dump.find("(say 'hi', size:8)"), std::string::npos);
}

TEST(MeshwrightExport, MatrixIsSwappedAndRoundedToFourDecimals) {
  auto scene = SceneFrom(R"("nodes": [{"name": "Bip01", "object": "biped",
    "matrix": [[1.23456, 0.00004, 2.5], [0, 1, 0], [0.5, 0, 1], [7.00006, -0.00004, 3.33333]]}])");
  const Exported e = ExportScene(*scene, "rounding.tce");
  ASSERT_EQ(e.result, 1);
  const Matrix4& m = Object(e, 0).bindWorld;
  // Both rows and columns are exchanged. The host's R0 (1.23456, 0.00004, 2.5) is written as x, z,
  // y and rounded: 1.2346, 2.5, 0.
  const float expected[16] = {1.2346f, 2.5f,    0.0f,  0.0f,  // R0 with y and z exchanged
                              0.5f,    1.0f,    0.0f,  0.0f,  // R2
                              0.0f,    0.0f,    1.0f,  0.0f,  // R1
                              7.0001f, 3.3333f, -0.0f, 1.0f};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(m.Data()[i], expected[i]) << i;
    // EXPECT_EQ takes -0 and 0 as equal, so the sign needs its own check: the host's -0.00004 must
    // round to -0, and 0.00004 to +0.
    EXPECT_EQ(std::signbit(m.Data()[i]), std::signbit(expected[i])) << i;
  }
}

// The name decides, not the object: the triangle that gives "Tri" its vertices gives none here.
// The expected size is 256 + 4 + 89 + 100 = 449 bytes. Each string is a 4-byte length and its
// characters without a terminator, so the empty parent name of the first bone takes just 4 bytes.
TEST(MeshwrightExport, BonesHaveNoMeshFields) {
  // A Bip node with real geometry still ends its record after the texture name.
  auto scene = SceneFrom(R"("nodes": [)" + Node("Bip01") + "," +
                         Node("Bip01 Spine", R"("parent": "Bip01")") + "]");
  const Exported e = ExportScene(*scene, "bones.tce");
  ASSERT_EQ(e.result, 1);
  ASSERT_EQ(e.doc.objects.size(), 2u);
  for (const TceObjectRecord& r : e.doc.objects) {
    EXPECT_TRUE(r.vertices.empty());
    EXPECT_TRUE(r.indices.empty());
    EXPECT_TRUE(r.weights.empty());
  }
  // Header, count, then per bone id, name, parentId, parentName, matrix and textureName only.
  EXPECT_EQ(e.bytes.size(),
            256u + 4 + (4 + 4 + 5 + 4 + 4 + 64 + 4) + (4 + 4 + 11 + 4 + 4 + 5 + 64 + 4));
  // The next object follows the texture line at once, with no vertex, index or Physique section
  // between.
  EXPECT_NE(e.dump.find("\tTexture Name : , size:0\n\nGeomObject Num : 1\n"), std::string::npos);
  EXPECT_EQ(e.dump.find("Vertex 개수"), std::string::npos);
}

TEST(MeshwrightExport, BoxWithATextureVertexPerCornerSplitsInto24Vertices) {
  auto scene = SceneFrom(R"("materials": [{"name": "m", "maps": [{"bitmap": "C:\\maps\\box.bmp"}]}],
    "nodes": [{"name": "Bip01", "object": "biped"}])");
  // Added after the node from the JSON, so Bip01 is record 0 and the box is record 1.
  MemoryNode* box = scene->AddNode("Box");
  box->object = scene->AddObject(ObjectKind::kMesh, TexturedBox(1.0f));
  box->material = scene->FindMaterial("m");
  MemoryModifier* physique = scene->AddModifier(kPhysiqueClassId);
  physique->vertices.resize(8);
  for (int v = 0; v < 8; ++v) {
    physique->vertices[v].kind = PhysiqueVertex::Kind::kBlended;
    // A different weight for each host vertex shows below which vertex a split copy came from.
    // Vertex 0 has weight 0 and must still keep its link.
    physique->vertices[v].links = {{scene->FindNode("Bip01"), 0.1f * static_cast<float>(v)}};
  }
  box->AddModifier(physique);
  const Exported e = ExportScene(*scene, "box.tce");
  ASSERT_EQ(e.result, 1);
  const TceObjectRecord& r = Object(e, 1);
  // Only the file name is stored; the folder of the bitmap path is dropped.
  EXPECT_EQ(r.textureName, "box.bmp");
  ASSERT_EQ(r.vertices.size(), 24u);
  // Splitting adds vertices but no faces: 12 faces of 3 corners are still 36 indices.
  EXPECT_EQ(r.indices.size(), 36u);
  ASSERT_EQ(r.weights.size(), 24u);
  // Every corner appears three times in a row, with one shared normal and weight list.
  for (std::size_t v = 0; v < 24; v += 3) {
    for (std::size_t k = 1; k < 3; ++k) {
      EXPECT_EQ(r.vertices[v + k].position, r.vertices[v].position);
      EXPECT_EQ(r.vertices[v + k].normal, r.vertices[v].normal);
      EXPECT_EQ(r.weights[v + k], r.weights[v]);
      // A copy exists only because its texture coordinates differ, so at least one of tu and tv
      // must not match the first copy.
      EXPECT_FALSE(r.vertices[v + k].tu == r.vertices[v].tu &&
                   r.vertices[v + k].tv == r.vertices[v].tv);
    }
    EXPECT_NEAR(VectorLength(r.vertices[v].normal), 1.0f, 1e-5f);
    ASSERT_EQ(r.weights[v].links.size(), 1u);
    // Copies stand in the order of the host's vertices, three each, so v / 3 is the host's vertex
    // number: v = 6 is vertex 2 with weight 0.2. The weight is built by the same expression as
    // above, which allows an exact comparison.
    EXPECT_EQ(r.weights[v].links[0].weight, 0.1f * static_cast<float>(v / 3));
  }
  for (const std::uint16_t i : r.indices) EXPECT_LT(i, 24);
}

TEST(MeshwrightExport, UntexturedMeshes) {
  struct Case {
    const char* what;
    std::string material;  // node's material member
    bool textureVertices;
  };
  // Texture coordinates need both texture vertices in the mesh and a material with a bitmap. Each
  // case takes away one of these, and the rest of the export has to stay the same.
  const Case cases[] = {
      {"no texture vertices", R"("material": "tex")", false},
      {"material without a map", R"("material": "plain")", true},
      {"no material", "", true},
  };
  for (const Case& c : cases) {
    // The vertex at (5, 5, 5) belongs to no face. It is there to show that it is neither dropped
    // nor left without a usable normal.
    std::string object = R"({"type": "mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0],[5,5,5]],
                             "faces": [[0,1,2]])";
    if (c.textureVertices) {
      object += R"(, "textureVertices": [[0.5,0.5],[1,0],[0,1]], "textureFaces": [[0,1,2]])";
    }
    object += "}";
    auto scene = SceneFrom(R"("materials": [{"name": "tex", "maps": [{"bitmap": "t.bmp"}]},
                                            {"name": "plain"}],
                              "nodes": [{"name": "Other", "material": "tex", "object": "dummy"},
                                        {"name": "M", "object": )" +
                           object + (c.material.empty() ? "" : ", " + c.material) + "}]");
    const Exported e = ExportScene(*scene, "untextured.tce");
    ASSERT_EQ(e.result, 1) << c.what;
    // "Other" is a dummy and makes no record, so "M" is record 0. The bitmap on the material of
    // "Other" must not turn up in M's record.
    const TceObjectRecord& r = Object(e, 0);
    EXPECT_EQ(r.textureName, "") << c.what;
    // All four vertices, the unused one too, with no texture coordinates.
    ASSERT_EQ(r.vertices.size(), 4u) << c.what;
    for (const MeshVertex& v : r.vertices) {
      EXPECT_EQ(v.tu, 0.0f) << c.what;
      EXPECT_EQ(v.tv, 0.0f) << c.what;
      // No face gives the fourth vertex a direction, so only the length is checked, not where the
      // normal points.
      EXPECT_NEAR(VectorLength(v.normal), 1.0f, 1e-5f) << c.what;
    }
    EXPECT_EQ(r.indices, (std::vector<std::uint16_t>{0, 2, 1})) << c.what;
  }
}

TEST(MeshwrightExport, MirroredNodesReverseTheCornerOrder) {
  auto scene = SceneFrom(R"("nodes": [)" + Node("Plain") + "," +
                         Node("Mirror", R"("scale": [-1, 1, 1])") + "]");
  const Exported e = ExportScene(*scene, "mirror.tce");
  ASSERT_EQ(e.result, 1);
  EXPECT_EQ(Object(e, 0).indices, (std::vector<std::uint16_t>{0, 2, 1}));
  // The scale of -1 mirrors the triangle once and the axis exchange mirrors it again, so the
  // host's turning sense is kept: 2, 0, 1 is the cycle 0, 1, 2 begun at another corner. The plain
  // node is mirrored once and needs the reverse.
  EXPECT_EQ(Object(e, 1).indices, (std::vector<std::uint16_t>{2, 0, 1}));
  ExpectNear(Object(e, 1).vertices[1].position, {-1, 0, 0});
  // The mirrored triangle still faces up.
  ExpectNear(Object(e, 1).vertices[0].normal, {0, 1, 0});
}

TEST(MeshwrightExport, TextureCoordinatesThroughTransformAndCrop) {
  struct Case {
    const char* what;
    std::string maps;
    const char* textureName;
    float tu, tv;  // of texture vertex (0.25, 0.5)
  };
  // Worked from (0.25, 0.5). With transform and crop, u becomes 0.25 * 2 + 0.5 = 1, then 0.25 + 1
  // * 0.5 = 0.75, and v becomes 0.5 + 0.5 * 0.25 = 0.625. The crop of the first bitmap halves both
  // to (0.125, 0.25), though the name comes from the last one. Tiling of 2 works about the middle:
  // (0.25 - 0.5) * 2 + 0.5 = 0, while v = 0.5 stays. Empty slots and procedural maps count neither
  // as first nor as last.
  const Case cases[] = {
      {"default settings", R"([{"bitmap": "D:\\maps\\hero_body.bmp"}])", "hero_body.bmp", 0.25f,
       0.5f},
      {"transform and crop",
       R"([{"bitmap": "a.tga", "uvTransform": [[2,0,0],[0,1,0],[0,0,1],[0.5,0,0]],
            "crop": [0.25, 0.5, 0.5, 0.25]}])",
       "a.tga", 0.75f, 0.625f},
      {"diffuse then bump: name from the last, mapping from the first",
       R"([{"bitmap": "D:\\maps\\diffuse.bmp", "crop": [0, 0, 0.5, 0.5]}, null,
           {"bitmap": "D:\\maps\\bump.tga"}])",
       "bump.tga", 0.125f, 0.25f},
      {"procedural maps are passed over",
       R"([{"procedural": "noise"}, {"bitmap": "b.bmp", "tiling": [2, 2]}, {"procedural": "dent"}])",
       "b.bmp", 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    auto scene = SceneFrom(R"("materials": [{"name": "m", "maps": )" + c.maps + R"(}],
      "nodes": [{"name": "M", "material": "m", "object": {"type": "mesh",
        "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
        "textureVertices": [[0.25,0.5],[1,0],[0,1]], "textureFaces": [[0,1,2]]}}])");
    const Exported e = ExportScene(*scene, "mapping.tce");
    ASSERT_EQ(e.result, 1) << c.what;
    const TceObjectRecord& r = Object(e, 0);
    EXPECT_EQ(r.textureName, c.textureName) << c.what;
    ASSERT_EQ(r.vertices.size(), 3u) << c.what;
    EXPECT_NEAR(r.vertices[0].tu, c.tu, 1e-6f) << c.what;
    // Only the first vertex is compared; the other two just complete the triangle.
    EXPECT_NEAR(r.vertices[0].tv, c.tv, 1e-6f) << c.what;
  }
}

// 24 is the most materials a character can hold. Counting one per node would give 48 and have the
// export refused, so a material met again must be recognised.
TEST(MeshwrightExport, SharedMaterialsAreListedOnce) {
  std::string materials;
  std::string nodes;
  for (int i = 0; i < 24; ++i) {
    const std::string n = std::to_string(i);
    materials += (i ? "," : "") +
                 (R"({"name": "m)" + n + R"(", "maps": [{"bitmap": "tex)" + n + R"(.bmp"}]})");
    // Each material on two nodes: 48 nodes, 24 distinct materials.
    for (const char* side : {"L", "R"}) {
      nodes += (nodes.empty() ? "" : ",") +
               (R"({"name": ")" + std::string(side) + n + R"(", "material": "m)" + n + R"(",
                   "object": {"type": "mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]],
                              "faces": [[0,1,2]], "textureVertices": [[0,0],[1,0],[0,1]],
                              "textureFaces": [[0,1,2]]}})");
    }
  }
  auto scene = SceneFrom(R"("materials": [)" + materials + R"(], "nodes": [)" + nodes + "]");
  const Exported e = ExportScene(*scene, "shared.tce");
  ASSERT_EQ(e.result, 1) << (e.log.empty() ? "" : e.log[0]);
  ASSERT_EQ(e.doc.objects.size(), 48u);
  for (std::size_t i = 0; i < 48; ++i) {
    // Nodes come in pairs, L0, R0, L1, R1 and so on, so i / 2 is the material number: record 5 is
    // R2 with "tex2.bmp".
    EXPECT_EQ(Object(e, i).textureName, "tex" + std::to_string(i / 2) + ".bmp");
  }
}

TEST(MeshwrightExport, PhysiqueWeights) {
  auto scene = SceneFrom(R"("nodes": [
    {"name": "Bip01", "object": "biped"},
    {"name": "Bip01 Spine", "parent": "Bip01", "object": "biped"},
    {"name": "Helper", "object": "dummy"},
    {"name": "Body", "object": {"type": "mesh",
      "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,0],[2,2,0]], "faces": [[0,1,2],[1,3,2],[2,3,4]]},
     "modifiers": [{"type": "other"}, {"type": "physique", "vertices": [
       {"rigid": "Bip01 Spine"},
       {"blended": [{"bone": "Bip01", "weight": 0.3}, {"bone": "Bip01 Spine", "weight": 0.9}]},
       {},
       null,
       {"blended": [{"bone": "Helper", "weight": 1}, {"bone": "Body", "weight": 0.5}]}]}]}
  ])");
  // The modifier of type "other" stands first in the list, so the search for Physique has to go
  // past it.
  const Exported e = ExportScene(*scene, "weights.tce");
  ASSERT_EQ(e.result, 1);
  // The helper makes no record, so Bip01 is 0, Bip01 Spine is 1 and Body is 2. These are the bone
  // numbers expected below.
  const TceObjectRecord& r = Object(e, 2);
  ASSERT_EQ(r.weights.size(), 5u);
  EXPECT_EQ(r.weights[0].links, (std::vector<BoneWeight>{{1.0f, 1, 0}}));
  // Weights are written as they come: 0.3 and 0.9 add up to 1.2 and are not scaled back to 1.
  EXPECT_EQ(r.weights[1].links, (std::vector<BoneWeight>{{0.3f, 0, 0}, {0.9f, 1, 0}}));
  // A vertex without bones, given as {} or as null, keeps its place with an empty list. Dropping
  // it would shift the weights of the vertices after it.
  EXPECT_TRUE(r.weights[2].links.empty());
  EXPECT_TRUE(r.weights[3].links.empty());
  // A bone that is no record names no object; the mesh itself is a record already.
  EXPECT_EQ(r.weights[4].links, (std::vector<BoneWeight>{{1.0f, kNoBone, 0}, {0.5f, 2, 0}}));
  // The dump gives only the number of weighted vertices, not the weights.
  EXPECT_NE(e.dump.find("\tPhysique 개수 : 5\n\n\n"), std::string::npos);

  // Physique that gives no export interface or no context leaves the mesh unskinned.
  for (const char* off : {R"("exportInterface": false)", R"("context": false)"}) {
    // Physique has three vertices here, as many as the triangle, so a count that differs cannot be
    // why the weights are missing.
    auto plain = SceneFrom(R"("nodes": [{"name": "Bip01", "object": "biped"},
      {"name": "Body", "object": )" +
                           std::string(kTriangle) + R"(,
       "modifiers": [{"type": "physique", )" +
                           off + R"(, "vertices": [{}, {}, {}]}]}])");
    const Exported p = ExportScene(*plain, "weights.tce");
    ASSERT_EQ(p.result, 1) << off;
    EXPECT_TRUE(Object(p, 1).weights.empty()) << off;
  }
}

TEST(MeshwrightExport, BoneLookups) {
  struct Case {
    const char* what;
    std::string nodes;
    std::uint16_t bone;
  };
  // BONE is a placeholder that with() replaces. All three vertices hang on the same bone, so each
  // case has a single expected number.
  const std::string skinned = R"({"name": "Body", "object": )" + std::string(kTriangle) +
                              R"(, "modifiers": [{"type": "physique", "vertices": [
                                  {"rigid": "BONE"}, {"rigid": "BONE"}, {"rigid": "BONE"}]}]})";
  auto with = [&](const std::string& bone) {
    std::string s = skinned;
    // Each search starts again at the beginning, so the loop ends only if the new name does not
    // itself contain BONE.
    for (std::size_t at; (at = s.find("BONE")) != std::string::npos;) s.replace(at, 4, bone);
    return s;
  };
  const Case cases[] = {
      {"bone before the mesh", R"({"name": "Bip01", "object": "biped"},)" + with("Bip01"), 0},
      {"mesh before its bone", with("Bip01") + R"(, {"name": "Bip01", "object": "biped"})",
       kNoBone},
      // The cleaned name is looked up, so a bone whose name needs cleaning is found.
      {"bone with a Korean name",
       R"({"name": "Bip01 \ud314", "object": "biped"},)" + with("Bip01 \xED\x8C\x94"), 0},
      {"bone with a quote",
       R"({"name": "Bip01 \"R\"", "object": "biped"},)" + with("Bip01 \\\"R\\\""), 0},
  };
  for (const Case& c : cases) {
    auto scene = SceneFrom(R"("nodes": [)" + c.nodes + "]");
    ASSERT_TRUE(scene) << c.what;
    const Exported e = ExportScene(*scene, "bones_lookup.tce");
    ASSERT_EQ(e.result, 1) << c.what;
    const TceObjectRecord* body = nullptr;
    // Found by name, because Body is the second record in some cases and the first in another.
    for (const TceObjectRecord& r : e.doc.objects) body = r.name == "Body" ? &r : body;
    ASSERT_NE(body, nullptr) << c.what;
    ASSERT_EQ(body->weights.size(), 3u) << c.what;
    for (const VertexWeights& w : body->weights) {
      EXPECT_EQ(w.links, (std::vector<BoneWeight>{{1.0f, c.bone, 0}})) << c.what;
    }
  }
}

TEST(MeshwrightExport, NormalsBySmoothingGroupAndObjectRotation) {
  // Two faces folded along the edge 0-1 (normals -z and -x in host axes).
  struct Case {
    const char* what;
    std::string faces;
    std::string extra;
    Vector3 normal;  // of vertex 0, system axes
  };
  const float h = std::sqrt(0.5f);
  // The two face normals add up to (-1, 0, -1) in host axes. Scaled to length 1 and with y and z
  // exchanged, that is (-h, -h, 0). When the faces share no group, nothing is averaged and the
  // second face, -x, wins. The specified normal (0, 0, 2) shows that its length is brought to 1 as
  // well as its axes exchanged.
  const Case cases[] = {
      {"one smoothing group",
       R"([{"v": [0,1,2], "smoothing": 1}, {"v": [0,3,1], "smoothing": 1}])",
       "",
       {-h, -h, 0}},
      {"two groups: the last face's",
       R"([{"v": [0,1,2], "smoothing": 1}, {"v": [0,3,1], "smoothing": 2}])",
       "",
       {-1, 0, 0}},
      {"faceted: the last face normal",
       R"([{"v": [0,1,2], "smoothing": 0}, {"v": [0,3,1], "smoothing": 0}])",
       "",
       {-1, 0, 0}},
      {"a specified normal",
       R"([[0,1,2], [0,3,1]])",
       R"(, "normals": [{"vertex": 0, "normal": [0,0,2]}])",
       {0, 1, 0}},
  };
  for (const Case& c : cases) {
    auto scene = SceneFrom(R"("nodes": [{"name": "Fold", "object": {"type": "mesh",
      "vertices": [[0,0,0],[0,1,0],[1,0,0],[0,0,1]], "faces": )" +
                           c.faces + c.extra + "}}]");
    const Exported e = ExportScene(*scene, "normals.tce");
    ASSERT_EQ(e.result, 1) << c.what;
    ExpectNear(Object(e, 0).vertices[0].normal, c.normal);
  }
  // Normals turn with the object: host +z turned 90 degrees about x becomes -y (system -z).
  auto turned = SceneFrom(R"("nodes": [)" +
                          Node("Turned", R"("rotation": {"axis": [1,0,0], "angle": 90})") + "]");
  const Exported e = ExportScene(*turned, "normals.tce");
  ASSERT_EQ(e.result, 1);
  // Every vertex is checked, since a flat triangle has the same normal at all three.
  for (const MeshVertex& v : Object(e, 0).vertices) ExpectNear(v.normal, {0, 0, -1});
}

TEST(MeshwrightExport, ObjectsThatAreNotMeshes) {
  auto scene = SceneFrom(R"("nodes": [
    {"name": "Cam Target", "object": "target"},
    {"name": "Under Target", "parent": "Cam Target", "object": )" +
                         std::string(kTriangle) + R"(},
    {"name": "Helper", "object": "dummy"},
    {"name": "Solid", "object": "solid"},
    {"name": "Empty", "object": {"type": "mesh"}},
    {"name": "Plain"}
  ])");
  const Exported e = ExportScene(*scene, "kinds.tce");
  ASSERT_EQ(e.result, 1);
  // Targets, helpers and empty nodes make no record; their children are still walked. Geometry
  // without a mesh is written with an empty one.
  ASSERT_EQ(e.doc.objects.size(), 3u);
  EXPECT_EQ(Object(e, 0).name, "Under Target");
  EXPECT_EQ(Object(e, 0).parentName, "Cam Target");
  // Cam Target has no record and so no id to point to. parentId is -1 as for a top-level node, and
  // only the name tells the two apart.
  EXPECT_EQ(Object(e, 0).parentId, -1);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_TRUE(Object(e, i).vertices.empty());
    EXPECT_TRUE(Object(e, i).indices.empty());
    EXPECT_TRUE(Object(e, i).weights.empty());
  }
  EXPECT_EQ(Object(e, 1).name, "Solid");
  EXPECT_EQ(Object(e, 2).name, "Empty");
}

// Cancelling is no failure: the result is still 1 and the file holds the records filled so far.
TEST(MeshwrightExport, CancelStillWritesAConsistentFile) {
  const std::string nodes = R"("nodes": [)" + Node("A") + "," + Node("A1", R"("parent": "A")") +
                            "," + Node("B") + "," + Node("C") + "]";
  struct Case {
    int cancelAtQuery;  // 1-based; 0 never
    std::size_t records;
  };
  // Queries 1 to 3 come before each top-level node of the counting walk, 4 to 6 of the filling.
  const Case cases[] = {{0, 4}, {2, 0}, {4, 0}, {5, 2}, {6, 3}};
  for (const Case& c : cases) {
    auto scene = SceneFrom(nodes);
    // The callback says yes at one query only and no at all later ones, so the exporter has to act
    // on that single answer.
    int queries = 0;
    const Exported e =
        ExportScene(*scene, "cancel.tce", 0, [&] { return ++queries == c.cancelAtQuery; });
    ASSERT_EQ(e.result, 1) << c.cancelAtQuery;
    EXPECT_EQ(e.doc.objects.size(), c.records) << c.cancelAtQuery;
    // The count in the dump has to be that of the records written, not the 4 that the counting
    // walk found.
    EXPECT_NE(e.dump.find("GeomObject Count : " + std::to_string(c.records) + "\n"),
              std::string::npos);
  }
}

TEST(MeshwrightExport, SelectionStopsATopLevelSubtreeAtTheFirstUnselectedNode) {
  const std::string nodes = R"("nodes": [)" + Node("Group", R"("selected": true)") + "," +
                            Node("A", R"("parent": "Group", "selected": true)") + "," +
                            Node("U", R"("parent": "Group")") + "," +
                            Node("B", R"("parent": "Group", "selected": true)") + "," +
                            Node("Off") + "," +
                            Node("UnderOff", R"("parent": "Off", "selected": true)") + "," +
                            Node("C", R"("selected": true)") + "]";
  auto scene = SceneFrom(nodes);
  const Exported all = ExportScene(*scene, "selection.tce");
  ASSERT_EQ(all.result, 1);
  // Without the flag the selection plays no part and all seven nodes are written.
  EXPECT_EQ(all.doc.objects.size(), 7u);
  const Exported selected = ExportScene(*scene, "selection.tce", SCENE_EXPORT_SELECTED);
  ASSERT_EQ(selected.result, 1);
  std::vector<std::string> names;
  for (const TceObjectRecord& r : selected.doc.objects) names.push_back(r.name);
  // U is not selected and ends the walk of Group, so B is lost although it is selected. Off is not
  // selected, so UnderOff is never reached. The walk then goes on with the next top-level node, C.
  EXPECT_EQ(names, (std::vector<std::string>{"Group", "A", "C"}));
}

TEST(MeshwrightExport, DumpText) {
  auto scene =
      SceneFrom(R"("materials": [{"name": "skin", "maps": [{"bitmap": "D:\\maps\\skin.bmp"}]}],
    "nodes": [
      {"name": "Bip01", "object": "biped", "position": [0, 0, 5]},
      {"name": "Tri", "parent": "Bip01", "material": "skin", "object": {"type": "mesh",
        "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
        "textureVertices": [[0,0],[1,0],[0,1]], "textureFaces": [[0,1,2]]},
       "modifiers": [{"type": "physique", "vertices": [{"rigid": "Bip01"}, {"rigid": "Bip01"},
                                                       {"rigid": "Bip01"}]}]}
    ])");
  const Exported e = ExportScene(*scene, "dump.tce");
  ASSERT_EQ(e.result, 1);
  // Compared as a whole, so each tab, space and empty line counts. Tri has no position of its own
  // and takes its parent's, the host's (0, 0, 5), which is (0, 5, 0) here. Its vertex 2, (0, 1, 5)
  // in the host, is therefore listed as (0, 5, 1). Texture coordinates do not appear in the dump.
  const std::string expected =
      "Tervalo Character File V2.1 QUILMAR R&D 3 Dept.\n\n"
      "GeomObject Count : 2\n"
      "GeomObject Num : 0\n\n"
      "\t오브젝트 ID : 0 (Bip01, size:5)\n"
      "\n"
      "\tMatrix Data\n"
      "\t\t1.0000  \t0.0000  \t0.0000  \t0.0000 \n"
      "\t\t0.0000  \t1.0000  \t0.0000  \t0.0000 \n"
      "\t\t0.0000  \t0.0000  \t1.0000  \t0.0000 \n"
      "\t\t0.0000  \t5.0000  \t0.0000  \t1.0000 \n"
      "\tTexture Name : , size:0\n\n"
      "GeomObject Num : 1\n\n"
      "\t오브젝트 ID : 1 (Tri, size:3)\n"
      "\tParent 오브젝트 ID : 0 (Bip01, size:5)\n\n"
      "\tMatrix Data\n"
      "\t\t1.0000  \t0.0000  \t0.0000  \t0.0000 \n"
      "\t\t0.0000  \t1.0000  \t0.0000  \t0.0000 \n"
      "\t\t0.0000  \t0.0000  \t1.0000  \t0.0000 \n"
      "\t\t0.0000  \t5.0000  \t0.0000  \t1.0000 \n"
      "\tTexture Name : skin.bmp, size:8\n\n"
      "\tVertex 개수 : 3\n"
      "\t\tVertex[    0] : X: 0.0000 \tY: 5.0000 \tZ: 0.0000 \tnX: 0.0000 \tnY: 1.0000 \tnZ: "
      "0.0000\n"
      "\t\tVertex[    1] : X: 1.0000 \tY: 5.0000 \tZ: 0.0000 \tnX: 0.0000 \tnY: 1.0000 \tnZ: "
      "0.0000\n"
      "\t\tVertex[    2] : X: 0.0000 \tY: 5.0000 \tZ: 1.0000 \tnX: 0.0000 \tnY: 1.0000 \tnZ: "
      "0.0000\n"
      "\n"
      "\tIndex 개수 : 3\n"
      "\t\tFaceList[    0] : A: 0    \tB: 2    \tC: 1\n"
      "\n"
      "\tPhysique 개수 : 3\n"
      "\n\n";
  EXPECT_EQ(e.dump, expected);
}

TEST(MeshwrightExport, RefusesWhatTheFormatCannotHoldAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    // A function rather than a scene, so that each scene is built only when its turn comes in the
    // loop.
    std::function<std::unique_ptr<MemoryScene>()> scene;
    const char* reason;  // start of the logged reason
  };
  const Case cases[] = {
      {"25 materials",
       [] {
         auto s = SceneFrom("");
         for (int i = 0; i < 25; ++i) {
           MemoryNode* n = s->AddNode("N" + std::to_string(i));
           n->object = s->AddObject(ObjectKind::kSolid);
           n->material = s->AddMaterial("m" + std::to_string(i));
         }
         return s;
       },
       "the scene uses 25 materials; a character holds at most 24"},
      {"a 256-byte node name",
       [] {
         auto s = SceneFrom("");
         s->AddNode(std::string(256, 'n'))->object = s->AddObject(ObjectKind::kSolid);
         return s;
       },
       "the node name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...\" is 256 bytes long"},
      {"a 256-byte parent name",
       [] {
         auto s = SceneFrom("");
         // The parent has no object and makes no record, but its name would go into the child's
         // record, so its length counts too.
         MemoryNode* parent = s->AddNode(std::string(256, 'p'));
         s->AddNode("child", parent)->object = s->AddObject(ObjectKind::kSolid);
         return s;
       },
       "the node name \"pppp"},
      {"a 128-byte texture name",
       [] {
         auto s = SceneFrom("");
         MemoryMtl* m = s->AddMaterial("long");
         MemoryTexmap* map = s->AddTexmap(true);
         // The folder is not part of the stored name: 124 letters and ".bmp" make the 128 bytes.
         map->mapName = "D:\\maps\\" + std::string(124, 't') + ".bmp";
         m->subMaps.push_back(map);
         MemoryNode* n = s->AddNode("N");
         n->object = s->AddObject(ObjectKind::kSolid);
         n->material = m;
         return s;
       },
       "the texture file name \"tttt"},
      {"65537 vertices",
       [] {
         auto s = SceneFrom("");
         Mesh mesh;
         mesh.verts.resize(65537);
         // Vertex 65536 is the first that a 16-bit index cannot name, as the largest is 65535.
         mesh.faces.push_back({{0, 1, 65536}, 1});
         s->AddNode("Big")->object = s->AddObject(ObjectKind::kMesh, mesh);
         return s;
       },
       "node \"Big\" has 65537 vertices; 16-bit indices reach at most 65536"},
      {"21 texture coordinates at one vertex",
       [] {
         auto s = SceneFrom(R"("materials": [{"name": "m", "maps": [{"bitmap": "a.bmp"}]}])");
         Mesh mesh;
         mesh.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
         // All 21 faces use the same three vertices, each face with a texture vertex of its own,
         // so vertex 0 collects u = 0 to 20.
         for (DWORD f = 0; f < 21; ++f) {
           mesh.faces.push_back({{0, 1, 2}, 1});
           mesh.tVerts.emplace_back(static_cast<float>(f), 0.0f, 0.0f);
           mesh.tvFace.push_back({{f, f, f}});
         }
         MemoryNode* n = s->AddNode("Fan");
         n->object = s->AddObject(ObjectKind::kMesh, mesh);
         // The bitmap is needed: without one the texture coordinates would not be used and nothing
         // would be split.
         n->material = s->FindMaterial("m");
         return s;
       },
       "node \"Fan\": vertex 0 carries more than 20 distinct texture coordinates"},
      {"Physique vertex count differs from the mesh",
       [] {
         return SceneFrom(R"("nodes": [{"name": "Bip01", "object": "biped"},
           {"name": "Body", "object": )" +
                          std::string(kTriangle) + R"(,
            "modifiers": [{"type": "physique", "vertices": [{"rigid": "Bip01"}]}]}])");
       },
       "node \"Body\": Physique holds 1 vertices but the mesh has 3"},
  };
  const std::string target = "refused.tce";
  // The dump stands beside the character file, with "(TCE).txt" in place of the extension.
  const std::string dump = "refused(TCE).txt";
  for (const Case& c : cases) {
    // Both files exist before the export, so the checks at the end can tell an untouched file from
    // one that was replaced or removed.
    ASSERT_TRUE(WriteFileAtomically(target, "old", 3));
    ASSERT_TRUE(WriteFileAtomically(dump, "old dump", 8));
    auto scene = c.scene();
    MemoryInterface host(*scene);
    std::string error;
    EXPECT_EQ(RunPluginExport(testing::Meshwright(), host, target, 0, &error), 0) << c.what;
    ASSERT_EQ(host.log.size(), 1u) << c.what;
    // rfind with position 0 matches only at the start, so the reason may go on after the text
    // given in the case.
    EXPECT_EQ(host.log[0].rfind(c.reason, 0), 0u) << c.what << ": " << host.log[0];
    // Wherever the export gives up, a progress bar that was started must also be ended, and the
    // scene's outstanding count must be back at 0.
    EXPECT_EQ(host.progressStarts, host.progressEnds) << c.what;
    EXPECT_EQ(scene->outstanding, 0) << c.what;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(target, &bytes, &error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old") << c.what;
    ASSERT_TRUE(ReadWholeFile(dump, &bytes, &error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old dump") << c.what;
    EXPECT_TRUE(TemporaryFilesHere().empty()) << c.what;
  }
}

TEST(MeshwrightExport, FilesThatCannotBeCreated) {
  auto scene = SceneFrom(R"("nodes": [)" + Node("Tri") + "]");
  MemoryInterface host(*scene);
  std::string error;
  EXPECT_EQ(RunPluginExport(testing::Meshwright(), host, "no/such/folder/x.tce", 0, &error), 0);
  ASSERT_EQ(host.log.size(), 1u);
  EXPECT_EQ(host.log[0].rfind("cannot create no/such/folder/x.tce", 0), 0u) << host.log[0];
  // The file is tried before the progress bar starts, so there is none to end.
  EXPECT_EQ(host.progressStarts, 0);
  // The dump's name is the only one that cannot be made: the character file is not left behind.
  host.log.clear();
  // 240 bytes: the file's temporary name fits the folder's 255-byte names, the dump's does not.
  const std::string shortName = std::string(240, 'd') + ".tce";
  // The names are 244 bytes for the character file and 249 for the dump, before the temporary
  // names add their part. Those 5 bytes make the difference.
  EXPECT_EQ(RunPluginExport(testing::Meshwright(), host, shortName, 0, &error), 0);
  ASSERT_EQ(host.log.size(), 1u);
  EXPECT_NE(host.log[0].find("(TCE).txt"), std::string::npos) << host.log[0];
  // The character file could have been written, but the two belong together: when one fails,
  // neither stays.
  EXPECT_FALSE(testing::FileExists(shortName));
  EXPECT_TRUE(TemporaryFilesHere().empty());
}

TEST(MeshwrightExport, TheMotionToolLoadsTheExport) {
  auto scene = SceneFrom(R"("materials": [{"name": "m", "maps": [{"bitmap": "C:\\maps\\box.bmp"}]}],
    "nodes": [{"name": "Bip01", "object": "biped", "position": [0, 0, 1]}])");
  // A child of Bip01, so that the reader also has a parent link to resolve.
  MemoryNode* box = scene->AddNode("Box", scene->FindNode("Bip01"));
  box->object = scene->AddObject(ObjectKind::kMesh, TexturedBox(0.5f));
  box->material = scene->FindMaterial("m");
  MemoryModifier* physique = scene->AddModifier(kPhysiqueClassId);
  physique->vertices.resize(8);
  for (PhysiqueVertex& v : physique->vertices) {
    v.kind = PhysiqueVertex::Kind::kRigid;
    v.links = {{scene->FindNode("Bip01"), 1.0f}};
  }
  box->AddModifier(physique);
  const Exported e = ExportScene(*scene, "motion_tool.tce");
  ASSERT_EQ(e.result, 1);
  // Set up before the load, so that a message shown while reading is recorded and fails the test.
  ScopedRecordingUi ui;
  ToolCharacter character;
  ASSERT_EQ(LoadTce(character, "motion_tool.tce"), S_OK);
  EXPECT_TRUE(ui.ui.messages.empty());
  ASSERT_EQ(character.ObjectCount(), 2);
  EXPECT_EQ(character.Object(1)->parentId, 0);
  EXPECT_EQ(character.Object(1)->vertexCount(), 24);
  // One weight entry for each split vertex, not for each of the 8 host vertices.
  EXPECT_EQ(character.Object(1)->weightCount(), 24);
  // The split copies of the 8 corners weld back together.
  ASSERT_EQ(character.weldGroups.size(), 8u);
  // 24 vertices in 8 groups of 3: each corner was split once for every side that meets there.
  for (const WeldGroup& g : character.weldGroups) EXPECT_EQ(g.count, 3);
}

}  // namespace
}  // namespace tervalo::exporters
