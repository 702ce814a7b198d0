/*
 * Turns a host scene held in memory into one ASE text string. The writer first walks the node tree
 * to gather the geometry nodes, then gathers the distinct materials those nodes use, and only then
 * appends the blocks to a shared text buffer. That order matters because a material's place in the
 * list is the number which both its own block and the node references carry. Mesh vertices and
 * normals are baked into world space, while animation is sampled relative to each node's parent.
 */
#include "tools/samples/ase_writer.h"

#include <algorithm>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/records.h"
#include "exporters/host_mesh/host_mesh.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/decomp_affine.h"
#include "platform/modelhost/material.h"
#include "platform/modelhost/quat.h"

namespace tervalo::samples {

using modelhost::Matrix3;
using modelhost::MemoryNode;
using modelhost::Point3;

namespace {

// Text with CR LF line ends, indented with tabs as the host writes it.
class AseText {
 public:
  // With no arguments the text is appended as it stands, so a percent sign in it has no meaning;
  // with arguments it is a printf-style format. Line(2, "}") gives two tabs, the brace, CR and LF.
  template <typename... Args>
  void Line(int depth, const char* format, Args... args) {
    text_.append(static_cast<std::size_t>(depth), '\t');
    if constexpr (sizeof...(Args) == 0) {
      text_ += format;
    } else {
      AppendFormatC(text_, format, args...);
    }
    text_ += "\r\n";
  }
  // Moves the buffer out instead of copying it, so this is the last call on the object.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// The first map slot that holds a bitmap: it names the texture and maps the coordinates.
modelhost::BitmapTex* FirstBitmap(modelhost::Mtl* material) {
  // The cast is unchecked and relies on the helper returning either a bitmap map or null. Callers
  // test for null before use.
  return static_cast<modelhost::BitmapTex*>(hostmesh::FirstBitmapMap(material));
}

using hostmesh::IsMirrored;
using hostmesh::NormalToWorld;
using hostmesh::VertexNormalOfFace;

// Serves one export per object: Write adds to the node list, material list and text without
// clearing them first.
class AseWriter {
 public:
  AseWriter(modelhost::MemoryScene& scene) : scene_(scene) {}

  std::string Write(const std::string& sceneName) {
    CollectNodes(scene_.Root());
    for (MemoryNode* node : nodes_) {
      // Materials are compared by pointer and kept in order of first use. Nodes with materials A,
      // B, A and none give the list A, B and the references 0, 1, 0 and no reference at all.
      if (node->material != nullptr &&
          std::find(materials_.begin(), materials_.end(), node->material) == materials_.end()) {
        materials_.push_back(node->material);
      }
    }
    // Divides the range from ticks into frames, so it must not be zero. With 160 ticks per frame,
    // a range of 0 to 16000 becomes frames 0 to 100.
    const int tpf = scene_.ticksPerFrame;
    out_.Line(0, "*3DSMAX_ASCIIEXPORT\t200");
    out_.Line(0, "*COMMENT \"Tervalo sample scene %s\"", sceneName.c_str());
    out_.Line(0, "*SCENE {");
    out_.Line(1, "*SCENE_FILENAME \"%s\"", sceneName.c_str());
    out_.Line(1, "*SCENE_FIRSTFRAME %d", scene_.animRange.start / tpf);
    out_.Line(1, "*SCENE_LASTFRAME %d", scene_.animRange.end / tpf);
    out_.Line(1, "*SCENE_FRAMESPEED %d", scene_.frameRate);
    out_.Line(1, "*SCENE_TICKSPERFRAME %d", tpf);
    out_.Line(1, "*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000");
    out_.Line(1, "*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000");
    out_.Line(0, "}");
    WriteMaterials();
    for (MemoryNode* node : nodes_) WriteGeomObject(node);
    return out_.Take();
  }

 private:
  // Geometry nodes in the order of the tree, parents before children.
  void CollectNodes(MemoryNode* node) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
      auto* child = static_cast<MemoryNode*>(node->GetChildNode(i));
      const modelhost::MemoryObject* obj = child->object;
      // Nodes of other kinds, or with no object, are skipped themselves, but the recursion below
      // still visits their children. Later code may therefore use node->object without a null
      // test.
      if (obj != nullptr && (obj->kind == modelhost::ObjectKind::kMesh ||
                             obj->kind == modelhost::ObjectKind::kBiped)) {
        nodes_.push_back(child);
      }
      CollectNodes(child);
    }
  }

  void WriteMaterials() {
    out_.Line(0, "*MATERIAL_LIST {");
    out_.Line(1, "*MATERIAL_COUNT %d", static_cast<int>(materials_.size()));
    for (std::size_t m = 0; m < materials_.size(); ++m) {
      modelhost::MemoryMtl* material = materials_[m];
      out_.Line(1, "*MATERIAL %d {", static_cast<int>(m));
      out_.Line(2, "*MATERIAL_NAME \"%s\"", material->name.c_str());
      out_.Line(2, "*MATERIAL_CLASS \"Standard\"");
      out_.Line(2, "*MATERIAL_AMBIENT 0.5882\t0.5882\t0.5882");
      out_.Line(2, "*MATERIAL_DIFFUSE 0.5882\t0.5882\t0.5882");
      out_.Line(2, "*MATERIAL_SPECULAR 0.9000\t0.9000\t0.9000");
      out_.Line(2, "*MATERIAL_SHINE 0.1000");
      out_.Line(2, "*MATERIAL_SHINESTRENGTH 0.0000");
      out_.Line(2, "*MATERIAL_TRANSPARENCY 0.0000");
      out_.Line(2, "*MATERIAL_WIRESIZE 1.0000");
      out_.Line(2, "*MATERIAL_SHADING Blinn");
      if (modelhost::BitmapTex* map = FirstBitmap(material)) {
        out_.Line(2, "*MAP_DIFFUSE {");
        out_.Line(3, "*MAP_NAME \"%s map\"", material->name.c_str());
        out_.Line(3, "*MAP_CLASS \"Bitmap\"");
        out_.Line(3, "*MAP_SUBNO 1");
        out_.Line(3, "*MAP_AMOUNT 1.0000");
        out_.Line(3, "*BITMAP \"%s\"", map->GetMapName());
        out_.Line(3, "*MAP_TYPE Screen");
        // Neutral placement values, because WriteTextureVertices has already worked the map's
        // transform and crop into each coordinate. Real values here would apply them a second
        // time.
        out_.Line(3, "*UVW_U_OFFSET 0.0000");
        out_.Line(3, "*UVW_V_OFFSET 0.0000");
        out_.Line(3, "*UVW_U_TILING 1.0000");
        out_.Line(3, "*UVW_V_TILING 1.0000");
        out_.Line(3, "*UVW_ANGLE 0.0000");
        out_.Line(3, "*UVW_BLUR 1.0000");
        out_.Line(3, "*BITMAP_FILTER Pyramidal");
        out_.Line(2, "}");
      }
      out_.Line(1, "}");
    }
    out_.Line(0, "}");
  }

  void WriteGeomObject(MemoryNode* node) {
    const char* name = node->GetName();
    out_.Line(0, "*GEOMOBJECT {");
    out_.Line(1, "*NODE_NAME \"%s\"", name);
    MemoryNode* parent = node->Parent();
    // The scene root gets no block of its own, so top-level nodes are written without a parent
    // line.
    if (parent != nullptr && !parent->IsRootNode()) {
      out_.Line(1, "*NODE_PARENT \"%s\"", parent->GetName());
    }
    WriteNodeTm(node);
    // The name, not the object kind, decides this. A bone still gets its matrix, animation and
    // material reference; only the mesh and the vertex assignments are left out.
    const bool bone = IsBipedName(name);
    if (!bone && node->object->kind == modelhost::ObjectKind::kMesh) WriteMesh(node);
    out_.Line(1, "*PROP_MOTIONBLUR 0");
    out_.Line(1, "*PROP_CASTSHADOW 1");
    out_.Line(1, "*PROP_RECVSHADOW 1");
    WriteAnimation(node);
    // A node without a material finds no match, since null never enters the list, and so gets no
    // reference line.
    const auto material = std::find(materials_.begin(), materials_.end(), node->material);
    if (material != materials_.end()) {
      out_.Line(1, "*MATERIAL_REF %d", static_cast<int>(material - materials_.begin()));
    }
    if (!bone) WritePhysique(node);
    out_.Line(0, "}");
  }

  void WriteNodeTm(MemoryNode* node) {
    // The node matrix is taken at tick 0, whatever the start of the animation range. The rows are
    // its raw values; position, rotation and scale below come from decomposing the same matrix.
    const Matrix3 tm = node->GetNodeTM(0);
    modelhost::AffineParts parts;
    modelhost::decomp_affine(tm, &parts);
    float angle = 0.0f;
    Point3 axis;
    modelhost::AngAxisFromQ(parts.q, &angle, axis);
    out_.Line(1, "*NODE_TM {");
    out_.Line(2, "*NODE_NAME \"%s\"", node->GetName());
    out_.Line(2, "*INHERIT_POS 0 0 0");
    out_.Line(2, "*INHERIT_ROT 0 0 0");
    out_.Line(2, "*INHERIT_SCL 0 0 0");
    for (int r = 0; r < 4; ++r) {
      const Point3 row = tm.GetRow(r);
      out_.Line(2, "*TM_ROW%d %.4f\t%.4f\t%.4f", r, static_cast<double>(row.x),
                static_cast<double>(row.y), static_cast<double>(row.z));
    }
    out_.Line(2, "*TM_POS %.4f\t%.4f\t%.4f", static_cast<double>(parts.t.x),
              static_cast<double>(parts.t.y), static_cast<double>(parts.t.z));
    out_.Line(2, "*TM_ROTAXIS %.4f\t%.4f\t%.4f", static_cast<double>(axis.x),
              static_cast<double>(axis.y), static_cast<double>(axis.z));
    out_.Line(2, "*TM_ROTANGLE %.4f", static_cast<double>(angle));
    out_.Line(2, "*TM_SCALE %.4f\t%.4f\t%.4f", static_cast<double>(parts.k.x),
              static_cast<double>(parts.k.y), static_cast<double>(parts.k.z));
    out_.Line(2, "*TM_SCALEAXIS 0.0000\t0.0000\t0.0000");
    out_.Line(2, "*TM_SCALEAXISANG 0.0000");
    out_.Line(1, "}");
  }

  void WriteMesh(MemoryNode* node) {
    modelhost::Mesh mesh = node->object->mesh;  // a copy: building normals changes it
    // Must run before the normals block, which reads the face normals and the per-vertex normal
    // data.
    mesh.buildNormals();
    const Matrix3 objTM = node->GetObjTMAfterWSM(0);
    const Matrix3 inverseObjTM = modelhost::Inverse(objTM);
    const bool mirrored = IsMirrored(objTM);
    // Mirroring reverses the winding of a face once its vertices are in world space, so corners 0
    // and 2 trade places and corner 1 stays. A mirrored face 4, 7, 9 is written as 9, 7, 4. Faces,
    // texture faces and vertex normals must all use this order, or their corners no longer match.
    const int c1 = mirrored ? 2 : 0;
    const int c3 = mirrored ? 0 : 2;
    out_.Line(1, "*MESH {");
    out_.Line(2, "*TIMEVALUE 0");
    out_.Line(2, "*MESH_NUMVERTEX %d", mesh.getNumVerts());
    out_.Line(2, "*MESH_NUMFACES %d", mesh.getNumFaces());
    out_.Line(2, "*MESH_VERTEX_LIST {");
    for (int v = 0; v < mesh.getNumVerts(); ++v) {
      const Point3 p = mesh.getVert(v) * objTM;
      out_.Line(3, "*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f", v, static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z));
    }
    out_.Line(2, "}");
    out_.Line(2, "*MESH_FACE_LIST {");
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
      const modelhost::Face& face = mesh.faces[static_cast<std::size_t>(f)];
      out_.Line(3,
                "*MESH_FACE %5d:    A: %5u B: %5u C: %5u AB:    1 BC:    1 CA:    1\t "
                "*MESH_SMOOTHING %u \t*MESH_MTLID 0",
                f, face.v[c1], face.v[1], face.v[c3], face.smGroup);
    }
    out_.Line(2, "}");
    // Texture faces are indexed by face number, so they are written only when there is exactly one
    // for each face. Otherwise the whole texture part is left out.
    if (mesh.getNumTVerts() > 0 && mesh.tvFace.size() == mesh.faces.size()) {
      WriteTextureVertices(node, mesh);
      out_.Line(2, "*MESH_NUMTVFACES %d", mesh.getNumFaces());
      out_.Line(2, "*MESH_TFACELIST {");
      for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const modelhost::TVFace& t = mesh.tvFace[static_cast<std::size_t>(f)];
        out_.Line(3, "*MESH_TFACE %d\t%u\t%u\t%u", f, t.t[c1], t.t[1], t.t[c3]);
      }
      out_.Line(2, "}");
    }
    out_.Line(2, "*MESH_NORMALS {");
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
      const modelhost::Face& face = mesh.faces[static_cast<std::size_t>(f)];
      // Normals stay perpendicular under uneven scale only when carried by the inverse transpose,
      // hence the inverse matrix is passed here and not the one used for vertices.
      const Point3 fn = NormalToWorld(inverseObjTM, mesh.getFaceNormal(f));
      out_.Line(3, "*MESH_FACENORMAL %d\t%.4f\t%.4f\t%.4f", f, static_cast<double>(fn.x),
                static_cast<double>(fn.y), static_cast<double>(fn.z));
      // The normal is looked up per face and corner, so a vertex shared by several faces appears
      // once under each and may carry a different normal each time.
      for (const int corner : {c1, 1, c3}) {
        const modelhost::DWORD v = face.v[corner];
        const Point3 n = NormalToWorld(
            inverseObjTM, VertexNormalOfFace(mesh, f, mesh.getRVert(static_cast<int>(v))));
        out_.Line(4, "*MESH_VERTEXNORMAL %u\t%.4f\t%.4f\t%.4f", v, static_cast<double>(n.x),
                  static_cast<double>(n.y), static_cast<double>(n.z));
      }
    }
    out_.Line(2, "}");
    out_.Line(1, "}");
  }

  // Mapped as the character exporter maps them, then stored the way the reader unmaps them:
  // u as is, v counted from the bottom.
  void WriteTextureVertices(MemoryNode* node, const modelhost::Mesh& mesh) {
    Matrix3 uv;
    // Offsets in u and v, then width and height. These defaults cover the whole image and stay in
    // force when there is no bitmap or no parameter block.
    float clip[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (modelhost::BitmapTex* map = FirstBitmap(node->material)) {
      map->GetUVTransform(uv);
      if (modelhost::IParamBlock2* block = map->GetParamBlock(0)) {
        for (int i = 0; i < 4; ++i) block->GetValue(i, 0, clip[i]);
      }
    }
    out_.Line(2, "*MESH_NUMTVERTEX %d", mesh.getNumTVerts());
    out_.Line(2, "*MESH_TVERTLIST {");
    for (int t = 0; t < mesh.getNumTVerts(); ++t) {
      const modelhost::UVVert& raw = mesh.tVerts[static_cast<std::size_t>(t)];
      const Point3 mapped = Point3(raw.x, raw.y, 1.0f) * uv;
      const float tu = clip[2] * mapped.x + clip[0];
      // The crop is applied with v counted from the top, and the write below flips it back. For a
      // crop of 0.25, 0.5, 0.5, 0.25 and a mapped point 0.5, 0.2, tu is 0.5 and tv is 0.8 * 0.25 +
      // 0.5 = 0.7, so v is written as 0.3. With the default crop the two flips cancel out.
      const float tv = (1.0f - mapped.y) * clip[3] + clip[1];
      out_.Line(3, "*MESH_TVERT %d\t%.4f\t%.4f\t0.0000", t, static_cast<double>(tu),
                static_cast<double>(1.0f - tv));
    }
    out_.Line(2, "}");
  }

  // Position and rotation of the node relative to its parent on every frame of the range:
  // positions as they are, each rotation as its change since the frame before (the first
  // one since the identity), as axis and angle in the host's own rule.
  void WriteAnimation(MemoryNode* node) {
    // A node with a fixed matrix or without keys gets no animation block, and each track is
    // written only if its own kind of key exists.
    const bool moves = !node->transform.fixedMatrix && !node->transform.positionKeys.empty();
    const bool turns = !node->transform.fixedMatrix && !node->transform.rotationKeys.empty();
    if (!moves && !turns) return;
    const int tpf = scene_.ticksPerFrame;
    std::vector<modelhost::AffineParts> samples;
    std::vector<int> ticks;
    // The wide counter can step past the end tick without overflowing, and the step must be above
    // zero for the loop to end. A range of 0 to 500 at 160 ticks per frame samples 0, 160, 320 and
    // 480.
    for (long long t = scene_.animRange.start; t <= scene_.animRange.end; t += tpf) {
      const auto tick = static_cast<modelhost::TimeValue>(t);
      // Points multiply from the left here, so the parent's matrix is undone by its inverse on the
      // right. Both matrices must be taken at the same tick.
      const Matrix3 local = node->GetNodeTM(tick) * modelhost::Inverse(node->GetParentTM(tick));
      modelhost::AffineParts parts;
      modelhost::decomp_affine(local, &parts);
      samples.push_back(parts);
      ticks.push_back(tick);
    }
    out_.Line(1, "*TM_ANIMATION {");
    out_.Line(2, "*NODE_NAME \"%s\"", node->GetName());
    if (moves) {
      out_.Line(2, "*CONTROL_POS_TRACK {");
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const Point3& p = samples[i].t;
        out_.Line(3, "*CONTROL_POS_SAMPLE %d\t%.4f\t%.4f\t%.4f", ticks[i], static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z));
      }
      out_.Line(2, "}");
    }
    if (turns) {
      out_.Line(2, "*CONTROL_ROT_TRACK {");
      modelhost::Quat previous;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        // The change must be computed before previous is overwritten. Turns of 10, 30 and 30
        // degrees about one axis are written as 10, 20 and 0. Rounding errors add up when a reader
        // chains these changes, and they carry six decimals where positions have four.
        const modelhost::Quat change = samples[i].q / previous;
        previous = samples[i].q;
        float angle = 0.0f;
        Point3 axis;
        modelhost::AngAxisFromQ(change, &angle, axis);
        out_.Line(3, "*CONTROL_ROT_SAMPLE %d\t%.6f\t%.6f\t%.6f\t%.6f", ticks[i],
                  static_cast<double>(axis.x), static_cast<double>(axis.y),
                  static_cast<double>(axis.z), static_cast<double>(angle));
      }
      out_.Line(2, "}");
    }
    out_.Line(1, "}");
  }

  void WritePhysique(MemoryNode* node) {
    modelhost::MemoryModifier* physique = nullptr;
    // The first Physique modifier on the node is used and later ones are ignored; without one,
    // nothing is written.
    for (modelhost::MemoryModifier* m : node->modifiers) {
      if (m->ClassID() == modelhost::kPhysiqueClassId) {
        physique = m;
        break;
      }
    }
    if (physique == nullptr) return;
    // Counts all vertices the modifier holds, including those left out of the list below. With
    // five vertices and number 3 unassigned, the count is 5 and the entries are 0, 1, 2 and 4.
    const int count = static_cast<int>(physique->vertices.size());
    out_.Line(1, "*PHYSIQUE_NUMVERTEXASSIGNMENT %d", count);
    out_.Line(1, "*PHYSIQUE_VERTEXASSIGNMENT_LIST {");
    using Kind = modelhost::PhysiqueVertex::Kind;
    for (int v = 0; v < count; ++v) {
      const modelhost::PhysiqueVertex& vertex = physique->vertices[static_cast<std::size_t>(v)];
      // A rigid vertex follows its first link alone, so no weight is written.
      if (vertex.kind == Kind::kRigid && !vertex.links.empty() && vertex.links[0].bone) {
        out_.Line(2, "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE %d \"%s\"", v,
                  vertex.links[0].bone->GetName());
      } else if (vertex.kind == Kind::kBlended) {
        out_.Line(2, "*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE %d {", v);
        out_.Line(3, "*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE %d",
                  static_cast<int>(vertex.links.size()));
        for (std::size_t k = 0; k < vertex.links.size(); ++k) {
          const modelhost::PhysiqueLink& link = vertex.links[k];
          // A link without a bone still gets its line, which keeps the number of node lines equal
          // to the count written above.
          out_.Line(3, "*PHYSIQUE_VERTEXASSIGNMENT_NODE %d\t%.4f \"%s\"", static_cast<int>(k),
                    static_cast<double>(link.weight),
                    link.bone != nullptr ? link.bone->GetName() : "");
        }
        out_.Line(2, "}");
      }
      // A vertex without an assignment is left out: the reader keeps it without bones. Names
      // follow a blank, not a tab: the reader keeps tabs in front of a name.
    }
    out_.Line(1, "}");
  }

  // Held by reference, so the scene must outlive the writer.
  modelhost::MemoryScene& scene_;
  AseText out_;
  // Borrowed pointers into the scene; the writer never frees them.
  std::vector<MemoryNode*> nodes_;
  // The index in this list is the material number in the file, so the order must not change once
  // writing has begun.
  std::vector<modelhost::MemoryMtl*> materials_;
};

}  // namespace

// Each call builds a fresh writer, so nothing carries over from one export to the next.
std::string AseSceneText(modelhost::MemoryScene& scene, const std::string& sceneName) {
  return AseWriter(scene).Write(sceneName);
}

}  // namespace tervalo::samples
