/*
 * Makes the sample set on first request, runs the built program through the shell and compares
 * matrices and meshes for the sample tests. Asking for a sample's path leads to the folder, whose
 * initializer makes the set once per process. A program run sends its output to two files in the
 * working directory and reads them back through the same readers the tests use. Those file names
 * come from the running test, so the program can be run only while a test is in progress.
 */
#include "sample_fixture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "charfile/file_io.h"
#include "tools/samples/sample_set.h"

namespace tervalo::samples::testing {

const std::string& SampleFolder() {
  static const std::string folder = [] {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The first test to ask names the folder, and later tests in the same process share it.
    // Outside a test there is no test info, and the name becomes set_shared.
    const std::string name =
        std::string("set_") +
        (info != nullptr ? info->test_suite_name() + std::string("_") + info->name() : "shared");
    std::string error;
    EXPECT_TRUE(MakeSampleSet(name, kBinDir, nullptr, &error)) << error;
    return name;
  }();
  return folder;
}

std::string SamplePath(const std::string& name) { return JoinPath(SampleFolder(), name); }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadWholeFile(path, &bytes, &error)) << error;
  return bytes;
}

std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

namespace {

std::string Quote(const std::string& s) {
  std::string q = "'";
  // A quote inside the text closes the string, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'. An empty argument still arrives, as ''.
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

ToolRun Tervalo(const std::vector<std::string>& args) {
  const std::string base =
      std::string("cli_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string command = Quote(kBinDir + "/tervalo");
  for (const std::string& a : args) command += " " + Quote(a);
  command += " </dev/null >" + Quote(base + ".out") + " 2>" + Quote(base + ".err");
  const int rc = std::system(command.c_str());
  ToolRun run;
  // std::system gives a wait status, not an exit code. -1, outside the exit codes 0 to 255, marks
  // a shell that did not start or did not exit normally.
  run.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  run.out = ReadText(base + ".out");
  run.err = ReadText(base + ".err");
  return run;
}

Matrix4 SystemMatrix(const modelhost::Matrix3& host) {
  const modelhost::Point3 r0 = host.GetRow(0);
  const modelhost::Point3 r1 = host.GetRow(1);
  const modelhost::Point3 r2 = host.GetRow(2);
  const modelhost::Point3 r3 = host.GetRow(3);
  Matrix4 m;
  // Rows 1 and 2 trade places, and so do y and z within each row: a host translation of (1, 2, 3)
  // becomes (1, 3, 2).
  m.m11 = r0.x, m.m12 = r0.z, m.m13 = r0.y;
  m.m21 = r2.x, m.m22 = r2.z, m.m23 = r2.y;
  m.m31 = r1.x, m.m32 = r1.z, m.m33 = r1.y;
  m.m41 = r3.x, m.m42 = r3.z, m.m43 = r3.y;
  return m;
}

float TranslationGap(const Matrix4& a, const Matrix4& b) {
  return std::max({std::fabs(a.m41 - b.m41), std::fabs(a.m42 - b.m42), std::fabs(a.m43 - b.m43)});
}

float AxesGap(const Matrix4& a, const Matrix4& b) {
  const float* pa = &a.m11;
  const float* pb = &b.m11;
  float gap = 0.0f;
  for (int r = 0; r < 3; ++r) {
    // Four floats make a row, so r * 4 + c steps over the fourth column: r = 1, c = 2 is m23.
    for (int c = 0; c < 3; ++c) gap = std::max(gap, std::fabs(pa[r * 4 + c] - pb[r * 4 + c]));
  }
  return gap;
}

void ExpectSameMesh(const CharacterObject& a, const ToolObject& t) {
  EXPECT_LT(TranslationGap(a.bindWorld, t.bindWorld), 2e-4f);
  EXPECT_LT(AxesGap(a.bindWorld, t.bindWorld), 2e-4f);
  // The counts are asserted before the loops because both sides are indexed by the same v;
  // vertices and links must also agree in order.
  ASSERT_EQ(a.vertexCount(), t.vertexCount());
  EXPECT_EQ(a.indices, t.indices);
  for (int v = 0; v < t.vertexCount(); ++v) {
    const MeshVertex& x = a.vertices[static_cast<std::size_t>(v)];
    const MeshVertex& y = t.vertices[static_cast<std::size_t>(v)];
    ASSERT_LT(VectorLength(x.position - y.position), 2e-4f) << v;
    ASSERT_LT(VectorLength(x.normal - y.normal), 2e-3f) << v;
    ASSERT_NEAR(x.tu, y.tu, 2e-4f) << v;
    ASSERT_NEAR(x.tv, y.tv, 2e-4f) << v;
  }
  ASSERT_EQ(a.weightCount(), t.weightCount());
  for (int v = 0; v < t.weightCount(); ++v) {
    const auto& x = a.weights[static_cast<std::size_t>(v)].links;
    const auto& y = t.weights[static_cast<std::size_t>(v)].links;
    ASSERT_EQ(x.size(), y.size()) << v;
    for (std::size_t k = 0; k < x.size(); ++k) {
      EXPECT_EQ(x[k].bone, y[k].bone) << v;
      EXPECT_NEAR(x[k].weight, y[k].weight, 1e-4f) << v;
    }
  }
}

}  // namespace tervalo::samples::testing
