/*
 * Checks how a word of ASE text is turned into its numeric token code. kTable pairs spellings with
 * codes and drives two tests: one looks up each spelling as it stands, the other changes single
 * bytes and uses the table again to work out the expected code. The last test reads its words from
 * a stream, since a comment mark makes the classifier read on in the stream it is given.
 */
#include "ase/ase_token.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tervalo {
namespace {

// The codes are plain numbers, so renumbering AseToken fails here. Spellings may share a code: the
// TCB and Bezier position keys are both 45, so code after the classifier cannot tell them apart.
struct KeywordCase {
  const char* word;
  int code;
};

// The whole table, every spelling with its code.
constexpr KeywordCase kTable[] = {
    {"{", 1},
    {"}", 2},
    {"*SCENE", 3},
    {"*SCENE_FIRSTFRAME", 4},
    {"*SCENE_LASTFRAME", 5},
    {"*SCENE_FRAMESPEED", 6},
    {"*SCENE_TICKSPERFRAME", 7},
    {"*MATERIAL", 8},
    {"*MATERIAL_NAME", 9},
    {"*MATERIAL_AMBIENT", 10},
    {"*MATERIAL_DIFFUSE", 11},
    {"*MATERIAL_SPECULAR", 12},
    {"*BITMAP", 13},
    {"*UVW_U_OFFSET", 14},
    {"*UVW_V_OFFSET", 15},
    {"*UVW_U_TILING", 16},
    {"*UVW_V_TILING", 17},
    {"*SUBMATERIAL", 18},
    {"*GEOMOBJECT", 19},
    {"*NODE_NAME", 20},
    {"*NODE_PARENT", 21},
    {"*TM_ROW0", 22},
    {"*TM_ROW1", 23},
    {"*TM_ROW2", 24},
    {"*TM_ROW3", 25},
    {"*TM_POS", 26},
    {"*TM_ROTAXIS", 27},
    {"*TM_ROTANGLE", 28},
    {"*TM_SCALE", 29},
    {"*TM_SCALEAXISANG", 30},
    {"*MESH_NUMVERTEX", 31},
    {"*MESH_NUMFACES", 32},
    {"*MESH_VERTEX", 33},
    {"*MESH_FACE_LIST", 34},
    {"*MESH_FACE", 35},
    {"*MESH_MTLID", 36},
    {"*MESH_NUMTVERTEX", 37},
    {"*MESH_TVERT", 38},
    {"*MESH_NUMTVFACES", 39},
    {"*MESH_TFACE", 40},
    {"*MESH_NORMALS", 41},
    {"*MESH_VERTEXNORMAL", 42},
    {"*TM_ANIMATION", 43},
    {"*MATERIAL_REF", 44},
    {"*CONTROL_TCB_POS_KEY", 45},
    {"*CONTROL_BEZIER_POS_KEY", 45},
    {"*CONTROL_TCB_ROT_KEY", 46},
    {"*CONTROL_TCB_SCALE_KEY", 47},
    {"*CONTROL_BEZIER_SCALE_KEY", 47},
    {"*CONTROL_POS_SAMPLE", 48},
    {"*CONTROL_ROT_SAMPLE", 49},
    {"*CONTROL_SCALE_SAMPLE", 50},
    {"*PHYSIQUE_NUMVERTEXASSIGNMENT", 51},
    {"*PHYSIQUE_NUM_VERTEX_ASSIGNMENT", 51},
    {"*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE", 52},
    {"*PHYSIQUE_VERTEX_ASSIGNMENT", 52},
    {"*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE", 53},
    {"*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE", 54},
    {"*PHYSIQUE_VERTEXASSIGNMENT_NODE", 55},
};

TEST(ClassifyAseToken, EveryKeywordGivesItsCode) {
  for (const KeywordCase& c : kTable) {
    AseStream s("");
    EXPECT_EQ(static_cast<int>(ClassifyAseToken(c.word, s)), c.code) << c.word;
  }
}

TEST(ClassifyAseToken, MatchingIsExactAndCaseSensitive) {
  const char* unknown[] = {
      "*scene",
      "*Scene",
      "*MESH_VERTEX_LIST",
      "*MESH_FACE:",
      "*MESH_FACE_LIS",
      "*GEOMOBJECT{",
      "{{",
      "*",
      "",
      "0.0000",
      "*MESH_NUMTVERT",
      "*TM_ROW4",
      "*MESH_FACENORMAL",
      "SCENE",
      "*BITMAP_FILTER",
      "*NODE_TM",
      "*MATERIAL_LIST",
      "*MESH_TVERTLIST",
  };
  // The list holds words cut short, words with a brace joined on, and words such as *NODE_TM that
  // occur in ASE text but have no row in the table.
  for (const char* word : unknown) {
    AseStream s("");
    EXPECT_EQ(ClassifyAseToken(word, s), AseToken::kUnknown) << word;
  }
}

// A keyword with any one byte changed is the keyword so spelt, if there is one, and otherwise
// unknown: the comparison looks at every byte, wherever it falls in the words' chunks.
TEST(ClassifyAseToken, EveryByteOfAKeywordCounts) {
  // A changed byte can spell another keyword, so the expected code is looked up again: '0' ^ 1 is
  // '1', which turns *TM_ROW0 into *TM_ROW1 with code 23. A word without a row gives 0, the code
  // of an unknown word.
  const auto codeOf = [](const std::string& word) {
    for (const KeywordCase& c : kTable) {
      if (word == c.word) return c.code;
    }
    return 0;
  };
  for (const KeywordCase& c : kTable) {
    const std::string keyword = c.word;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
      // 0x20 switches the case of a letter, while 0x01 and 0x40 change its lowest bit and a high
      // one.
      for (const char change : {'\x01', '\x20', '\x40'}) {
        std::string word = keyword;
        word[i] = static_cast<char>(word[i] ^ change);
        AseStream s("");
        EXPECT_EQ(static_cast<int>(ClassifyAseToken(word, s)), codeOf(word)) << word;
      }
    }
  }
}

struct CommentCase {
  const char* name;
  const char* text;
  std::vector<int> codes;  // codes of the words in order, as a block reader sees them
};

TEST(ClassifyAseToken, CommentsAreSkippedOnlyAsSeparateWords) {
  const CommentCase cases[] = {
      {"separate marks", "/* *SCENE { } */ *GEOMOBJECT", {0, 19}},
      {"opening joined to a word", "/*SCENE *SCENE */ }", {0, 3, 0, 2}},
      {"closing joined to a word", "/* *SCENE x*/ } */ {", {0, 1}},
      {"unclosed runs to the end", "{ /* *SCENE }", {1, 0}},
      {"comment inside a block", "{ /* } */ }", {1, 0, 2}},
  };
  for (const CommentCase& c : cases) {
    AseStream s(c.text);
    std::vector<int> codes;
    std::string_view w;
    while (s.ReadWord(&w)) codes.push_back(static_cast<int>(ClassifyAseToken(w, s)));
    EXPECT_EQ(codes, c.codes) << c.name;
  }
}

}  // namespace
}  // namespace tervalo
