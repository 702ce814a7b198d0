// The keyword codes of the ASE reader. Matching is exact and case-sensitive on the whole word;
// several keywords share a code; kUnknown (0) is any word the reader does not know.
#pragma once

#include <string_view>

#include "ase/ase_stream.h"

namespace tervalo {

enum class AseToken : int {
  kUnknown = 0,
  kOpenBrace = 1,            // "{"
  kCloseBrace = 2,           // "}"
  kScene = 3,                // "*SCENE"
  kSceneFirstFrame = 4,      // "*SCENE_FIRSTFRAME"
  kSceneLastFrame = 5,       // "*SCENE_LASTFRAME"
  kSceneFrameSpeed = 6,      // "*SCENE_FRAMESPEED"
  kSceneTicksPerFrame = 7,   // "*SCENE_TICKSPERFRAME"
  kMaterial = 8,             // "*MATERIAL"
  kMaterialName = 9,         // "*MATERIAL_NAME"
  kMaterialAmbient = 10,     // "*MATERIAL_AMBIENT"
  kMaterialDiffuse = 11,     // "*MATERIAL_DIFFUSE"
  kMaterialSpecular = 12,    // "*MATERIAL_SPECULAR"
  kBitmap = 13,              // "*BITMAP"
  kUvwUOffset = 14,          // "*UVW_U_OFFSET"
  kUvwVOffset = 15,          // "*UVW_V_OFFSET"
  kUvwUTiling = 16,          // "*UVW_U_TILING"
  kUvwVTiling = 17,          // "*UVW_V_TILING"
  kSubmaterial = 18,         // "*SUBMATERIAL"
  kGeomObject = 19,          // "*GEOMOBJECT"
  kNodeName = 20,            // "*NODE_NAME"
  kNodeParent = 21,          // "*NODE_PARENT"
  kTmRow0 = 22,              // "*TM_ROW0"
  kTmRow1 = 23,              // "*TM_ROW1"
  kTmRow2 = 24,              // "*TM_ROW2"
  kTmRow3 = 25,              // "*TM_ROW3"
  kTmPos = 26,               // "*TM_POS"
  kTmRotAxis = 27,           // "*TM_ROTAXIS"
  kTmRotAngle = 28,          // "*TM_ROTANGLE"
  kTmScale = 29,             // "*TM_SCALE"
  kTmScaleAxisAng = 30,      // "*TM_SCALEAXISANG"
  kMeshNumVertex = 31,       // "*MESH_NUMVERTEX"
  kMeshNumFaces = 32,        // "*MESH_NUMFACES"
  kMeshVertex = 33,          // "*MESH_VERTEX"
  kMeshFaceList = 34,        // "*MESH_FACE_LIST"
  kMeshFace = 35,            // "*MESH_FACE"
  kMeshMtlId = 36,           // "*MESH_MTLID"
  kMeshNumTVertex = 37,      // "*MESH_NUMTVERTEX"
  kMeshTVert = 38,           // "*MESH_TVERT"
  kMeshNumTVFaces = 39,      // "*MESH_NUMTVFACES"
  kMeshTFace = 40,           // "*MESH_TFACE"
  kMeshNormals = 41,         // "*MESH_NORMALS"
  kMeshVertexNormal = 42,    // "*MESH_VERTEXNORMAL"
  kTmAnimation = 43,         // "*TM_ANIMATION"
  kMaterialRef = 44,         // "*MATERIAL_REF"
  kControlPosKey = 45,       // "*CONTROL_TCB_POS_KEY", "*CONTROL_BEZIER_POS_KEY"
  kControlRotKey = 46,       // "*CONTROL_TCB_ROT_KEY"
  kControlScaleKey = 47,     // "*CONTROL_TCB_SCALE_KEY", "*CONTROL_BEZIER_SCALE_KEY"
  kControlPosSample = 48,    // "*CONTROL_POS_SAMPLE"
  kControlRotSample = 49,    // "*CONTROL_ROT_SAMPLE"
  kControlScaleSample = 50,  // "*CONTROL_SCALE_SAMPLE"
  kPhysiqueNumAssignment =
      51,  // "*PHYSIQUE_NUMVERTEXASSIGNMENT", "*PHYSIQUE_NUM_VERTEX_ASSIGNMENT"
  kPhysiqueRigid =
      52,  // "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE", "*PHYSIQUE_VERTEX_ASSIGNMENT"
  kPhysiqueBlended = 53,  // "*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE"
  kPhysiqueNumNode = 54,  // "*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE"
  kPhysiqueNode = 55,     // "*PHYSIQUE_VERTEXASSIGNMENT_NODE"
};

inline constexpr int kAseTokenCount = 56;

// The code of word. If the word is exactly "/*", first reads and drops words from stream up to
// and including a word that is exactly "*/" (or to the end of the text) and gives kUnknown: a
// comment is skipped only when its marks stand as separate words.
AseToken ClassifyAseToken(std::string_view word, AseStream& stream);

// The code of word from the table alone, without comment skipping.
AseToken LookUpAseKeyword(std::string_view word);

}  // namespace tervalo
