// Golden pictures of both programs' frames, drawn by `tervalo render` from fixture characters
// written by the tests, compared with the PNGs under tests/data/golden/.
//
// Tolerance: a pixel matches when each of its red, green and blue channels is within
// kChannelTolerance (4 of 255) of the golden's; a picture matches when it has the golden's size
// and at most kMaxMismatchFraction (0.1 %) of its pixels do not match (room for an edge pixel
// that rounds the other way on another compiler).
// The hardware device (--device hardware: OpenGL through surfaceless EGL) draws the same scenes
// against the same goldens with kHardwareChannelTolerance (8) on all but
// kHardwareMismatchFraction (0.5 %) of the pixels: GL rasterizes triangle edges and lines in
// fixed point with its own line rule and blends and filters in floats; the goldens stay the
// software device's.
// On a mismatch the picture and a difference image are left in the test's working folder as
// golden_<name>.actual.png and golden_<name>.diff.png.
//
// Regenerate every golden (then look at each picture before committing it):
//   TERVALO_UPDATE_GOLDENS=1 ctest --test-dir build/dev -R RenderGolden
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/tervalo_run.h"
#include "platform/gfx/argb_image.h"
#include "platform/gfx/gl_platform.h"
#include "platform/gfx/image_file.h"
#include "render_fixtures.h"

namespace tervalo::test {
namespace {

constexpr int kChannelTolerance = 4;
constexpr double kMaxMismatchFraction = 0.001;
constexpr int kHardwareChannelTolerance = 8;
constexpr double kHardwareMismatchFraction = 0.005;

std::string GoldenPath(const std::string& name) {
  return std::string(TERVALO_TEST_DATA) + "/golden/" + name + ".png";
}

bool UpdatingGoldens() {
  const char* v = std::getenv("TERVALO_UPDATE_GOLDENS");
  return v != nullptr && std::string(v) == "1";
}

int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Compares actual with the golden of name (or replaces the golden when updating, which only the
// software device's pictures do).
void ExpectMatchesGolden(const std::string& name, const ArgbImage& actual, bool hardware) {
  const int tolerance = hardware ? kHardwareChannelTolerance : kChannelTolerance;
  const double fraction = hardware ? kHardwareMismatchFraction : kMaxMismatchFraction;
  const std::string golden = GoldenPath(name);
  if (UpdatingGoldens() && !hardware) {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    ASSERT_TRUE(SavePng(actual, golden)) << golden;
    std::printf("updated %s\n", golden.c_str());
    return;
  }
  ArgbImage expected;
  ASSERT_TRUE(LoadImageFile(golden, &expected))
      << golden << " is missing: run with TERVALO_UPDATE_GOLDENS=1 to make it";
  ASSERT_EQ(actual.width, expected.width) << name;
  ASSERT_EQ(actual.height, expected.height) << name;
  ArgbImage diff = actual;
  int mismatches = 0;
  int worst = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
    int error = 0;
    for (const int shift : {16, 8, 0}) {
      error = std::max(
          error, std::abs(Channel(actual.pixels[i], shift) - Channel(expected.pixels[i], shift)));
    }
    worst = std::max(worst, error);
    if (error > tolerance) ++mismatches;
    diff.pixels[i] = error > tolerance ? 0xFFFF0000u : 0xFFFFFFFFu;
  }
  const int allowed = static_cast<int>(actual.pixels.size() * fraction);
  const bool ok = mismatches <= allowed;
  EXPECT_TRUE(ok) << name << ": " << mismatches << " pixels beyond " << tolerance << " ("
                  << allowed << " allowed), worst channel error " << worst;
  if (!ok) {
    SavePng(actual, "golden_" + name + ".actual.png");
    SavePng(diff, "golden_" + name + ".diff.png");
  }
}

bool Hardware(const std::string& device) { return device == "hardware"; }

class RenderGolden : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (Hardware(GetParam())) {
      SystemGfxPlatform gl(gfx::GlContextSource::kSurfaceless, DeviceChoice::kHardware);
      if (!gl.HardwareAvailable()) {
        GTEST_SKIP() << "no OpenGL 3.3 hardware device here: " << gl.hardwareProblem();
      }
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::current_path() / (std::string("golden_") + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    files_ = WriteFigureFiles(folder_.string());
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }

  // Runs tervalo render with args plus -o, reads the picture and compares it with the golden.
  void Render(const std::string& name, std::vector<std::string> args) {
    const std::string png = (folder_ / (name + ".png")).string();
    args.insert(args.begin(), "render");
    args.push_back("-o");
    args.push_back(png);
    if (Hardware(GetParam())) {
      args.push_back("--device");
      args.push_back("hardware");
    }
    const ToolRun run = RunTervalo(args);
    ASSERT_EQ(run.status, 0) << run.err;
    ArgbImage picture;
    ASSERT_TRUE(LoadImageFile(png, &picture)) << png;
    ExpectMatchesGolden(name, picture, Hardware(GetParam()));
  }

  std::vector<std::string> ToolArgs(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"--tool", files_.toolCharacter, files_.toolMotion,
                                     "--dump-dir", folder_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  std::filesystem::path folder_;
  FigureFiles files_;
};

// The viewer at 160 × 120 from its start camera; the figure is 1000 units tall.
TEST_P(RenderGolden, ViewerFrames) {
  Render("viewer_bind_pose", {files_.viewerCharacter, "--size", "160x120"});
  Render("viewer_posed",
         {files_.viewerCharacter, files_.viewerAnimation, "--frame", "10", "--size", "160x120"});
  Render("viewer_wireframe", {files_.viewerCharacter, files_.viewerAnimation, "--frame", "10",
                              "--size", "160x120", "--wireframe"});
  Render("viewer_flat", {files_.viewerCharacter, files_.viewerAnimation, "--frame", "10", "--size",
                         "160x120", "--flat"});
  Render("viewer_framed", {files_.viewerCharacter, files_.viewerAnimation, "--frame", "20",
                           "--size", "160x120", "--eye", "1000,1400,-1400", "--look", "0,1000,0"});
}

TEST_P(RenderGolden, ViewerCharacterWithoutObjects) {
  Render("viewer_no_objects", {files_.emptyViewerCharacter, "--size", "160x120"});
}

TEST_P(RenderGolden, ViewerContactSheet) {
  Render("viewer_sheet",
         {files_.viewerCharacter, files_.viewerAnimation, "--sheet", "4", "--size", "160x120"});
}

// The motion tool at 320 × 240, so that the preview quad at (200, 0)-(232, 32) is inside; seen
// from above and in front the floor shows the shadow.
TEST_P(RenderGolden, ToolFrames) {
  Render("tool_start_camera", {"--tool", files_.toolCharacter, "--size", "320x240"});
  const std::vector<std::string> above = {"--frame", "10",     "--size", "320x240",
                                          "--eye",   "3,5,-9", "--look", "0,1,0"};
  Render("tool_posed", ToolArgs(above));
  std::vector<std::string> wire = above;
  wire.push_back("--wireframe");
  Render("tool_wireframe", ToolArgs(wire));
  std::vector<std::string> flat = above;
  flat.push_back("--flat");
  Render("tool_flat", ToolArgs(flat));
  Render("tool_top", ToolArgs({"--frame", "10", "--size", "320x240", "--camera", "top"}));
}

TEST_P(RenderGolden, ToolCharacterWithoutObjects) {
  Render("tool_no_objects", {"--tool", files_.emptyToolCharacter, "--size", "320x240"});
}

TEST_P(RenderGolden, ToolContactSheet) {
  Render("tool_sheet",
         ToolArgs({"--sheet", "4", "--size", "160x120", "--eye", "3,5,-9", "--look", "0,1,0"}));
}

std::string DeviceName(const ::testing::TestParamInfo<std::string>& param) { return param.param; }

INSTANTIATE_TEST_SUITE_P(Devices, RenderGolden, ::testing::Values("software", "hardware"),
                         DeviceName);

}  // namespace
}  // namespace tervalo::test
