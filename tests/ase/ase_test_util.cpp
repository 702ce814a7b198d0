/*
 * Builds ASE text in memory and feeds it to the loader, so that a test can state its whole input
 * inline. SceneBlock and BoxGeomObject return blocks that a test joins in order, and LoadText
 * loads the result into a LoadedAse that holds scene, result and reason. The box writer and
 * BoxTextureVertex read the same face table, so a changed face changes the texture faces with it.
 */
#include "ase_test_util.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "charfile/file_io.h"
#include "support/shown_reasons.h"

namespace tervalo::test {

std::string Crlf(std::string_view text) {
  std::string out;
  // The extra sixteenth is room for one CR per 16 characters; with shorter lines the string simply
  // grows. An existing CR is kept, so text that already has CR LF would come out with CR CR LF.
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

std::string ReadFixture(const std::string& name) {
  // Binary mode keeps the line ends as stored. A file that cannot be opened gives an empty string
  // and no error, so a wrong name shows up only in the caller's checks.
  std::ifstream in(std::string(TERVALO_TEST_DATA) + "/ase/" + name, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void LoadText(LoadedAse& loaded, std::string_view text, const std::string& name) {
  AseLoadOptions options;
  options.writeDump = false;
  loaded.result =
      LoadAseFromMemory(loaded.scene, text, name, options, &loaded.reason, test::Shown());
}

std::string SceneBlock() {
  return "*SCENE {\n\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME 100\n\t*SCENE_FRAMESPEED 30\n"
         "\t*SCENE_TICKSPERFRAME 160\n}\n";
}

namespace {

constexpr float kBoxVertices[8][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                      {-1, -1, 2}, {1, -1, 2}, {-1, 1, 2}, {1, 1, 2}};
constexpr int kBoxFaces[12][3] = {{0, 2, 3}, {3, 1, 0}, {4, 5, 7}, {7, 6, 4}, {0, 1, 5}, {5, 4, 0},
                                  {1, 3, 7}, {7, 5, 1}, {3, 2, 6}, {6, 7, 3}, {2, 0, 4}, {4, 6, 2}};

// Texture vertex of corner v of face f: side f / 2, numbered by the side's first use of v.
int BoxTextureVertex(int f, int v) {
  // Faces 2k and 2k + 1 make up side k and share four corners, which is just what seen can hold.
  // Side 0 has faces (0,2,3) and (3,1,0), so its corners are numbered in the order 0, 2, 3, 1 and
  // vertex 1 gets texture vertex 3. On side 5 the face (2,0,4) comes first, so vertex 0 gets 4 * 5
  // + 1 = 21.
  const int side = f / 2;
  int seen[4];
  int count = 0;
  for (int g = 2 * side; g < 2 * side + 2; ++g) {
    for (int corner : kBoxFaces[g]) {
      bool known = false;
      for (int i = 0; i < count; ++i) known = known || seen[i] == corner;
      if (!known) seen[count++] = corner;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (seen[i] == v) return 4 * side + i;
  }
  return -1;
}

}  // namespace

std::string BoxGeomObject(const BoxOptions& o) {
  std::string s = "*GEOMOBJECT {\n\t*NODE_NAME \"" + o.name + "\"\n\t*NODE_TM {\n";
  s += "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n";
  s += "\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n\t\t*TM_ROW3 0.0000\t0.0000\t0.0000\n\t}\n";
  s += "\t*MESH {\n\t\t*MESH_NUMVERTEX 8\n\t\t*MESH_NUMFACES 12\n\t\t*MESH_VERTEX_LIST {\n";
  for (int v = 0; v < 8; ++v) {
    AppendFormatC(s, "\t\t\t*MESH_VERTEX %4d\t%.4f\t%.4f\t%.4f\n", v, kBoxVertices[v][0],
                  kBoxVertices[v][1], kBoxVertices[v][2]);
  }
  s += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  for (int f = 0; f < 12; ++f) {
    AppendFormatC(s,
                  "\t\t\t*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    0\t "
                  "*MESH_SMOOTHING 1 \t*MESH_MTLID 0\n",
                  f, kBoxFaces[f][0], kBoxFaces[f][1], kBoxFaces[f][2]);
  }
  s += "\t\t}\n";
  if (o.textureFaces) {
    s += "\t\t*MESH_NUMTVERTEX 24\n\t\t*MESH_TVERTLIST {\n";
    // Multiples of 1/32 are exact in five decimals (1/32 is 0.03125), so no rounding enters
    // through the text.
    for (int t = 0; t < 24; ++t)
      AppendFormatC(s, "\t\t\t*MESH_TVERT %d\t%.5f\t0.0000\t0.0000\n", t, t / 32.0);
    s += "\t\t}\n\t\t*MESH_NUMTVFACES 12\n\t\t*MESH_TFACELIST {\n";
    for (int f = 0; f < 12; ++f) {
      AppendFormatC(s, "\t\t\t*MESH_TFACE %d\t%d\t%d\t%d\n", f,
                    BoxTextureVertex(f, kBoxFaces[f][0]), BoxTextureVertex(f, kBoxFaces[f][1]),
                    BoxTextureVertex(f, kBoxFaces[f][2]));
    }
    s += "\t\t}\n";
  }
  if (o.normals) {
    s += "\t\t*MESH_NORMALS {\n";
    for (int f = 0; f < 12; ++f) {
      AppendFormatC(s, "\t\t\t*MESH_FACENORMAL %d\t0.0000\t0.0000\t1.0000\n", f);
      for (int v : kBoxFaces[f]) {
        // Taking 1 from z moves the box centre (0, 0, 1) to the origin, so the position becomes
        // the outward direction; vertex 0 gives (-1, -1, -1) / sqrt(3).
        const float x = kBoxVertices[v][0], y = kBoxVertices[v][1], z = kBoxVertices[v][2] - 1;
        const float l = std::sqrt(x * x + y * y + z * z);
        AppendFormatC(s, "\t\t\t\t*MESH_VERTEXNORMAL %d\t%.6f\t%.6f\t%.6f\n", v, x / l, y / l,
                      z / l);
      }
    }
    s += "\t\t}\n";
  }
  s += "\t}\n";
  if (o.materialRef >= 0) AppendFormatC(s, "\t*MATERIAL_REF %d\n", o.materialRef);
  if (o.physique) {
    s += "\t*PHYSIQUE_NUMVERTEXASSIGNMENT 8\n\t*PHYSIQUE_VERTEXASSIGNMENT_LIST {\n";
    for (int v = 0; v < 8; ++v) {
      AppendFormatC(s, "\t\t*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE %d \"Bip01\"\n", v);
    }
    s += "\t}\n";
  }
  s += "}\n";
  return s;
}

}  // namespace tervalo::test
