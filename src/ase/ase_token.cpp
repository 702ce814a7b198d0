#include "ase/ase_token.h"

#include <array>
#include <cstring>

namespace tervalo {
namespace {

struct Keyword {
  std::string_view text;
  AseToken token;
};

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

constexpr std::size_t kLongestKeyword = 48;

// Keywords grouped by length, so a word is compared only with keywords of its own length; most
// words of a file are numbers and never reach a comparison.
struct KeywordBuckets {
  static constexpr int kPerLength = 8;
  std::array<std::array<const Keyword*, kPerLength>, kLongestKeyword + 1> slots{};
  std::array<int, kLongestKeyword + 1> counts{};

  constexpr KeywordBuckets() {
    for (const Keyword& k : kKeywords) {
      const std::size_t n = k.text.size();
      slots[n][static_cast<std::size_t>(counts[n]++)] = &k;
    }
  }
};
constexpr KeywordBuckets kBuckets;

}  // namespace

AseToken LookUpAseKeyword(std::string_view word) {
  const std::size_t n = word.size();
  if (n == 0 || n > kLongestKeyword) return AseToken::kUnknown;
  const char first = word[0];
  if (first != '*' && first != '{' && first != '}') return AseToken::kUnknown;
  const auto& slot = kBuckets.slots[n];
  for (int i = 0; i < kBuckets.counts[n]; ++i) {
    if (std::memcmp(slot[static_cast<std::size_t>(i)]->text.data(), word.data(), n) == 0) {
      return slot[static_cast<std::size_t>(i)]->token;
    }
  }
  return AseToken::kUnknown;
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
