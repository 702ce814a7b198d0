// Reading an ASE text: the scene, material and geometry-object blocks into intermediate records,
// in one pass whose arrays grow as blocks are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ase/ase_records.h"
#include "platform/hresult.h"

namespace tervalo {

// Largest "*MESH_NUMVERTEX": face corners are 16-bit.
inline constexpr std::int32_t kMaxAseVertices = 65536;

struct AseBlockCounts {
  std::int32_t materials = 0;
  std::int32_t geomObjects = 0;
};

// What the reading found. Scene values are 0 until read.
struct AseDocument {
  float firstFrame = 0.0f;
  float lastFrame = 0.0f;
  float frameSpeed = 0.0f;
  float ticksPerFrame = 0.0f;
  std::vector<AseMaterial> materials;  // in file order
  std::vector<AseObject> objects;      // in file order; objects[i].index == i
};

// The two keywords counted as a pass classifying every word would count them (comments
// skipped). The reader needs no such pass: its arrays grow as it reads.
AseBlockCounts CountAseBlocks(std::string_view text);

// One pass over text. S_OK when the text was read to its end with every block closed.
// E_INVALIDARG when the text is refused, *reason saying why: a block still open at the end of
// the text ("the file ends inside *GEOMOBJECT \"Body\" opened at line 3512": a block read here
// with its name or number, another block by the keyword before its brace); no ASE
// content at all (no "*3DSMAX_ASCIIEXPORT" and no "*SCENE", "*MATERIAL" or "*GEOMOBJECT":
// "not an ASE file: ..."); an index at or beyond its count, a count below 0 or beyond what the
// text can hold, a vertex count above 65536, a value that is not a number, a name or file name
// of 260 bytes or more, animation samples before a non-zero ticks per frame, a bone of object
// index 65535 or more: *reason then names the line and the keyword, e.g. "line 12, *MESH_FACE:
// corner 9 is beyond the 8 vertices". The document holds what was read.
// The document's objects hold their lines only as positions in text: a message about an object
// needs these counted first.
HRESULT ReadAseDocument(std::string_view text, AseDocument* document, std::string* reason);

// Sets object->line and object->materialRefLine from its positions, which must point into text,
// the text ReadAseDocument read. One pass over the text before them.
void CountAseObjectLines(std::string_view text, AseObject* object);

}  // namespace tervalo
