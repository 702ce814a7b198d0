/*
 * Maps words of an ASE file to token codes through a hash table built at compile time from one
 * keyword list. ClassifyAseToken deals with comments, consuming the stream as it does so, and
 * passes other words to LookUpAseKeyword, which filters out obvious non-keywords before it hashes
 * and probes. The table is constant, so lookups share no changing state.
 */
#include "ase/ase_token.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tervalo {
namespace {

struct Keyword {
  std::string_view text;
  AseToken token;
};

// A new spelling needs only a row here, provided it starts with one of the characters
// LookUpAseKeyword lets through and is no longer than kLongestKeyword. Rows may share a code.
constexpr Keyword kKeywords[] = {
    {"{", AseToken::kOpenBrace},
    {"}", AseToken::kCloseBrace},
    {"*SCENE", AseToken::kScene},
    {"*SCENE_FIRSTFRAME", AseToken::kSceneFirstFrame},
    {"*SCENE_LASTFRAME", AseToken::kSceneLastFrame},
    {"*SCENE_FRAMESPEED", AseToken::kSceneFrameSpeed},
    {"*SCENE_TICKSPERFRAME", AseToken::kSceneTicksPerFrame},
    {"*MATERIAL", AseToken::kMaterial},
    {"*MATERIAL_NAME", AseToken::kMaterialName},
    {"*MATERIAL_AMBIENT", AseToken::kMaterialAmbient},
    {"*MATERIAL_DIFFUSE", AseToken::kMaterialDiffuse},
    {"*MATERIAL_SPECULAR", AseToken::kMaterialSpecular},
    {"*BITMAP", AseToken::kBitmap},
    {"*UVW_U_OFFSET", AseToken::kUvwUOffset},
    {"*UVW_V_OFFSET", AseToken::kUvwVOffset},
    {"*UVW_U_TILING", AseToken::kUvwUTiling},
    {"*UVW_V_TILING", AseToken::kUvwVTiling},
    {"*SUBMATERIAL", AseToken::kSubmaterial},
    {"*GEOMOBJECT", AseToken::kGeomObject},
    {"*NODE_NAME", AseToken::kNodeName},
    {"*NODE_PARENT", AseToken::kNodeParent},
    {"*TM_ROW0", AseToken::kTmRow0},
    {"*TM_ROW1", AseToken::kTmRow1},
    {"*TM_ROW2", AseToken::kTmRow2},
    {"*TM_ROW3", AseToken::kTmRow3},
    {"*TM_POS", AseToken::kTmPos},
    {"*TM_ROTAXIS", AseToken::kTmRotAxis},
    {"*TM_ROTANGLE", AseToken::kTmRotAngle},
    {"*TM_SCALE", AseToken::kTmScale},
    {"*TM_SCALEAXISANG", AseToken::kTmScaleAxisAng},
    {"*MESH_NUMVERTEX", AseToken::kMeshNumVertex},
    {"*MESH_NUMFACES", AseToken::kMeshNumFaces},
    {"*MESH_VERTEX", AseToken::kMeshVertex},
    {"*MESH_FACE_LIST", AseToken::kMeshFaceList},
    {"*MESH_FACE", AseToken::kMeshFace},
    {"*MESH_MTLID", AseToken::kMeshMtlId},
    {"*MESH_NUMTVERTEX", AseToken::kMeshNumTVertex},
    {"*MESH_TVERT", AseToken::kMeshTVert},
    {"*MESH_NUMTVFACES", AseToken::kMeshNumTVFaces},
    {"*MESH_TFACE", AseToken::kMeshTFace},
    {"*MESH_NORMALS", AseToken::kMeshNormals},
    {"*MESH_VERTEXNORMAL", AseToken::kMeshVertexNormal},
    {"*TM_ANIMATION", AseToken::kTmAnimation},
    {"*MATERIAL_REF", AseToken::kMaterialRef},
    {"*CONTROL_TCB_POS_KEY", AseToken::kControlPosKey},
    {"*CONTROL_BEZIER_POS_KEY", AseToken::kControlPosKey},
    {"*CONTROL_TCB_ROT_KEY", AseToken::kControlRotKey},
    {"*CONTROL_TCB_SCALE_KEY", AseToken::kControlScaleKey},
    {"*CONTROL_BEZIER_SCALE_KEY", AseToken::kControlScaleKey},
    {"*CONTROL_POS_SAMPLE", AseToken::kControlPosSample},
    {"*CONTROL_ROT_SAMPLE", AseToken::kControlRotSample},
    {"*CONTROL_SCALE_SAMPLE", AseToken::kControlScaleSample},
    {"*PHYSIQUE_NUMVERTEXASSIGNMENT", AseToken::kPhysiqueNumAssignment},
    {"*PHYSIQUE_NUM_VERTEX_ASSIGNMENT", AseToken::kPhysiqueNumAssignment},
    {"*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE", AseToken::kPhysiqueRigid},
    {"*PHYSIQUE_VERTEX_ASSIGNMENT", AseToken::kPhysiqueRigid},
    {"*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE", AseToken::kPhysiqueBlended},
    {"*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE", AseToken::kPhysiqueNumNode},
    {"*PHYSIQUE_VERTEXASSIGNMENT_NODE", AseToken::kPhysiqueNode},
};

// An upper bound for the early length test; the longest entry above has 47 characters. A longer
// keyword would be answered with kUnknown unless this grows too.
constexpr std::size_t kLongestKeyword = 48;

// Needs n >= 1, because it reads the last byte. For a one-character word all three picks are the
// same byte: "{" (123) gives 131 + 123 * (31 + 7 + 1) = 4928, which masks to slot 64.
constexpr std::size_t HashKeyword(const char* w, std::size_t n) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(w[i]));
  };
  return (n * 131 + byte(n - 1) * 31 + byte(n / 2) * 7 + byte(n > 1 ? n - 2 : 0)) & 255;
}

// An open-addressing table over a few bytes of each keyword, so a keyword costs one comparison
// in the common case; most words of a file are numbers and never reach the table.
struct KeywordTable {
  // A power of two, so that masking wraps the probe, and in step with the 255 mask in HashKeyword.
  // Some slots must stay empty, since an empty slot is what ends the search for an unknown word;
  // 59 keywords leave plenty.
  static constexpr std::size_t kSize = 256;
  std::array<const Keyword*, kSize> slots{};

  constexpr KeywordTable() {
    for (const Keyword& k : kKeywords) {
      std::size_t at = HashKeyword(k.text.data(), k.text.size());
      while (slots[at] != nullptr) at = (at + 1) & (kSize - 1);
      // Stores a pointer into kKeywords, which has static storage, so the table copies no text.
      slots[at] = &k;
    }
  }
};
constexpr KeywordTable kTable;

// memcmp(a, b, n) == 0 without a library call for a length known only at run time: eight or
// four bytes at a time, the last load overlapping the one before. Never reads beyond n bytes.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    std::uint64_t x, y;
    // Stops short of the final block, which is loaded from the end instead. For n = 20 the loads
    // start at 0, 8 and 12; for n = 8 the loop does not run.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
  }
  // Two loads cover 4 to 7 bytes: for n = 6 they start at 0 and 2.
  if (n >= 4) {
    std::uint32_t x0, y0, x1, y1;
    std::memcpy(&x0, a, 4);
    std::memcpy(&y0, b, 4);
    std::memcpy(&x1, a + n - 4, 4);
    std::memcpy(&y1, b + n - 4, 4);
    return x0 == y0 && x1 == y1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

AseToken LookUpAseKeyword(std::string_view word) {
  const std::size_t n = word.size();
  // The empty test must come first: both word[0] and the hash need at least one character.
  if (n == 0 || n > kLongestKeyword) return AseToken::kUnknown;
  const char first = word[0];
  if (first != '*' && first != '{' && first != '}') return AseToken::kUnknown;
  for (std::size_t at = HashKeyword(word.data(), n);; at = (at + 1) & (KeywordTable::kSize - 1)) {
    const Keyword* k = kTable.slots[at];
    if (k == nullptr) return AseToken::kUnknown;
    // The lengths are compared before the bytes, so SameBytes reads within both texts and a
    // keyword that is only a prefix, such as "*SCENE" of "*SCENE_LASTFRAME", does not match.
    if (k->text.size() == n && SameBytes(k->text.data(), word.data(), n)) return k->token;
  }
}

AseToken ClassifyAseToken(std::string_view word, AseStream& stream) {
  if (word.size() == 2 && word[0] == '/' && word[1] == '*') {
    std::string_view inside;
    while (stream.ReadWord(&inside)) {
      if (inside == "*/") break;
    }
    return AseToken::kUnknown;
  }
  return LookUpAseKeyword(word);
}

}  // namespace tervalo
