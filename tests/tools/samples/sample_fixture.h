// The sample set made once per test program (each CTest case runs alone, in its own folder),
// the built programs' folder, and small helpers shared by the sample tests.
#pragma once

#include <string>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "math/matrix4.h"
#include "math/vector3.h"
#include "platform/modelhost/matrix3.h"

namespace tervalo::samples::testing {

inline const std::string kBinDir = TERVALO_BIN_DIR;

// The folder holding the sample set made through the built plug-ins; made on first use, named
// after the running test so side-by-side CTest runs never share it. Fails the test (and
// returns the name anyway) when the set cannot be made.
const std::string& SampleFolder();
std::string SamplePath(const std::string& name);

std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};
// Runs the built tervalo program with args.
ToolRun Tervalo(const std::vector<std::string>& args);

// A host matrix in the programs' axes: y and z exchanged in rows and columns.
Matrix4 SystemMatrix(const modelhost::Matrix3& host);

// Largest difference between the translations, and between the axes (rows 1 to 3), of two
// matrices.
float TranslationGap(const Matrix4& a, const Matrix4& b);
float AxesGap(const Matrix4& a, const Matrix4& b);

// Expects the viewer's object built from ASE to hold the motion tool's object from TCE: bind
// matrix, indices, vertices and weights within the writers' rounding.
void ExpectSameMesh(const CharacterObject& fromAse, const ToolObject& fromTce);

}  // namespace tervalo::samples::testing
