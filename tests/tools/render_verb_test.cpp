// `tervalo render` as a user runs it: refused command lines, failed loads and the pictures'
// sizes. What the pictures show is the golden tests' business.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render/display_test_support.h"
#include "../render/render_fixtures.h"
#include "platform/gfx/image_file.h"
#include "support/save_faults.h"
#include "tervalo_run.h"

namespace tervalo::test {
namespace {

// Real figure files stand behind these rows, so a refusal is owed to the arguments. It shows as
// exit status 2, apart from the 1 of a failed load.
TEST(RenderVerb, RefusesBadCommandLinesWithUsage) {
  ScratchFolder folder;
  const FigureFiles f = WriteFigureFiles(folder.path());
  const std::string out = folder.path() + "/out.png";
  // Each row is what follows the verb. Counting the 4-pixel gaps and 18-pixel label rows that the
  // size test measures, four 4096 × 4096 cells laid two by two make 8196 × 8232 pixels: within the
  // side limit, but about 257 MB at four bytes a pixel. With 25 cells of 3300 in five columns the
  // width is 5 × 3300 + 4 × 4 = 16516, past 16384 at little memory.
  const std::vector<std::vector<std::string>> refused = {
      {"-o", out},
      {f.viewerCharacter},
      {f.viewerCharacter, "-o"},
      {f.viewerCharacter, "-o", out, "--frame", "ten"},
      {f.viewerCharacter, "-o", out, "--frame", "1", "--sheet", "4"},
      {f.viewerCharacter, "-o", out, "--sheet", "0"},
      {f.viewerCharacter, "-o", out, "--sheet", "101"},
      {f.viewerCharacter, "-o", out, "--size", "640"},
      {f.viewerCharacter, "-o", out, "--size", "0x480"},
      {f.viewerCharacter, "-o", out, "--size", "4097x10"},
      // Allowed cell sizes and counts, but sheets beyond 16384 pixels a side or 256 MB.
      {f.viewerCharacter, "-o", out, "--sheet", "100", "--size", "4096x4096"},
      {f.viewerCharacter, "-o", out, "--sheet", "4", "--size", "4096x4096"},
      {f.viewerCharacter, "-o", out, "--sheet", "25", "--size", "3300x10"},
      {f.viewerCharacter, "-o", out, "--camera", "back"},
      {f.viewerCharacter, "-o", out, "--eye", "1,2,3"},
      {f.viewerCharacter, "-o", out, "--eye", "1,2", "--look", "0,0,0"},
      {f.viewerCharacter, "-o", out, "--eye", "1,2,3", "--look", "1,2,3"},
      {f.viewerCharacter, "-o", out, "--camera", "top", "--eye", "1,2,3", "--look", "0,0,0"},
      {f.viewerCharacter, "-o", out, "--wireframe", "--flat"},
      {f.viewerCharacter, "-o", out, "--motion", "0"},
      {f.viewerCharacter, "-o", out, "--dump-dir", folder.path()},
      {f.viewerCharacter, "-o", out, "--bogus"},
      {f.viewerCharacter, "-o", out, "--device", "gl"},
      {f.viewerCharacter, "-o", out, "--device"},
      {f.viewerCharacter, "-o", out, "--device", "software", "--device", "hardware"},
      {f.viewerAnimation, "-o", out},
      {f.viewerCharacter, f.viewerCharacter, "-o", out},
      {"--tool", f.toolCharacter, f.toolMotion, "--dump-dir", folder.path(), "--motion", "1", "-o",
       out},
      {"--tool", f.toolCharacter, "--motion", "1", "-o", out},
  };
  for (const auto& args : refused) {
    std::vector<std::string> command = {"render"};
    command.insert(command.end(), args.begin(), args.end());
    const ToolRun run = RunTervalo(command);
    // The joined arguments tell which row failed; EXPECT lets the remaining rows run.
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown << "\n" << run.err;
    EXPECT_NE(run.err.find("usage: tervalo render"), std::string::npos) << shown;
  }
  const ToolRun help = RunTervalo({"render", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--sheet N"), std::string::npos);
}

// These command lines are well formed, so they pass the argument checks and fail later, with
// status 1 and a prefixed message.
TEST(RenderVerb, FailedLoadsExitWithOne) {
  ScratchFolder folder;
  const FigureFiles f = WriteFigureFiles(folder.path());
  const std::string out = folder.path() + "/out.png";
  // The rows fail at different points: a missing file, a character or motion of a revision the
  // chosen program does not take, and last a picture whose folder does not exist, with a character
  // that loads.
  const std::vector<std::vector<std::string>> failing = {
      {folder.path() + "/missing.tce", "-o", out},
      {f.toolCharacter, "-o", out},                  // revision 2.1: the viewer's notice
      {f.viewerCharacter, f.toolMotion, "-o", out},  // version 2.1 onto the viewer
      {"--tool", f.viewerCharacter, "-o", out},      // revision 1: the tool's notice
      {"--tool", f.toolCharacter, f.viewerAnimation, "--dump-dir", folder.path(), "-o", out},
      {f.viewerCharacter, "-o", folder.path() + "/no/such/folder/out.png"},
  };
  for (const auto& args : failing) {
    std::vector<std::string> command = {"render"};
    command.insert(command.end(), args.begin(), args.end());
    const ToolRun run = RunTervalo(command);
    EXPECT_EQ(run.status, 1) << args[0] << " " << args[1] << "\n" << run.err;
    EXPECT_NE(run.err.find("tervalo render: "), std::string::npos) << run.err;
  }
}

TEST(RenderVerb, WritesPicturesAndSheetsOfTheAskedSize) {
  ScratchFolder folder;
  const FigureFiles f = WriteFigureFiles(folder.path());
  struct Row {
    std::vector<std::string> args;
    int width, height;
  };
  // Without --size a picture is 640 × 480. The three-cell sheet is 2 × 40 + 4 = 84 wide and 2 ×
  // (30 + 18) + 4 = 100 high, with no gap round the outside; the one-cell sheet is the picture and
  // its label row, 30 + 18 = 48 high.
  const Row rows[] = {
      {{f.viewerCharacter}, 640, 480},
      {{f.viewerCharacter, f.viewerAnimation, "--size", "50x40", "--frame", "7.5"}, 50, 40},
      // Three cells of 40 × 30 in two columns, each with its label row, 4 pixels apart.
      {{f.viewerCharacter, f.viewerAnimation, "--size", "40x30", "--sheet", "3"}, 84, 100},
      {{"--tool", f.toolCharacter, f.toolMotion, "--dump-dir", folder.path(), "--size", "40x30",
        "--sheet", "1", "--camera", "left"},
       40,
       48},
  };
  for (const Row& r : rows) {
    // Every row writes over the same file. The expected sizes all differ, so a picture left by the
    // row before would fail the size checks.
    const std::string out = folder.path() + "/out.png";
    std::vector<std::string> command = {"render"};
    command.insert(command.end(), r.args.begin(), r.args.end());
    command.push_back("-o");
    command.push_back(out);
    const ToolRun run = RunTervalo(command);
    ASSERT_EQ(run.status, 0) << run.err;
    ArgbImage picture;
    ASSERT_TRUE(LoadImageFile(out, &picture));
    EXPECT_EQ(picture.width, r.width);
    EXPECT_EQ(picture.height, r.height);
    EXPECT_NE(run.out.find("out.png: "), std::string::npos) << run.out;
  }
}

// Each cell of a sheet is, pixel for pixel, the picture --frame draws of its frame, in its
// place: rows of cells, a short last row, both programs.
TEST(RenderVerb, SheetCellsAreTheFramesPictures) {
  ScratchFolder folder;
  const FigureFiles f = WriteFigureFiles(folder.path());
  const std::vector<std::string> tool = {"--tool", f.toolCharacter, f.toolMotion, "--dump-dir",
                                         folder.path()};
  const std::vector<std::string> viewer = {f.viewerCharacter, f.viewerAnimation};
  // Sheets and single frames both go through here, so they share the 48 × 36 cell size that makes
  // them comparable. It returns nothing because ASSERT macros need a void function.
  const auto render = [&](std::vector<std::string> inputs, std::vector<std::string> extra,
                          ArgbImage* picture) {
    std::vector<std::string> command = {"render"};
    command.insert(command.end(), inputs.begin(), inputs.end());
    command.insert(command.end(), extra.begin(), extra.end());
    const std::string out = folder.path() + "/cell.png";
    command.insert(command.end(), {"--size", "48x36", "-o", out});
    const ToolRun run = RunTervalo(command);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(LoadImageFile(out, picture));
  };
  // Both fixtures' files hold frames 0 to 20; the motion tool plays its motion trimmed by 4
  // frames at each end.
  const struct {
    std::vector<std::string> inputs;
    // The frames the sheet should pick: the range's start plus i thirds of its length, rounded
    // down, the end left out. The tool's trimmed range 4 to 16 gives 4, 8 and 12; the viewer's 0
    // to 20 gives 0, 6.67 and 13.33, so 6 and 13.
    std::vector<std::string> frames;
  } modes[] = {{tool, {"4", "8", "12"}}, {viewer, {"0", "6", "13"}}};
  for (const auto& [inputs, frames] : modes) {
    ArgbImage sheet;
    render(inputs, {"--sheet", "3"}, &sheet);
    // A cell takes 48 + 4 = 52 pixels across and 36 + 18 + 4 = 58 down; the last gap is taken off,
    // leaving 100 × 112.
    ASSERT_EQ(sheet.width, 2 * 52 - 4);
    ASSERT_EQ(sheet.height, 2 * 58 - 4);
    for (int i = 0; i < 3; ++i) {
      ArgbImage cell;
      render(inputs, {"--frame", frames[static_cast<std::size_t>(i)]}, &cell);
      const int left = (i % 2) * 52;
      const int top = (i / 2) * 58;
      int differing = 0;
      // Only the 36 picture rows are compared, as the label row lies below them. Counting gives
      // one message per cell instead of one for each differing pixel.
      for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 48; ++x) differing += sheet.At(left + x, top + y) != cell.At(x, y);
      }
      EXPECT_EQ(differing, 0) << inputs[0] << " cell " << i;
    }
    // Three cells leave the fourth place of the two-by-two grid unused, and the bottom right pixel
    // falls in it.
    EXPECT_EQ(sheet.At(sheet.width - 1, sheet.height - 1), 0xFF808080u) << "the empty place";
  }
}

TEST(RenderVerb, SaveFaultsKeepTheOldPicture) {
  ScratchFolder folder;
  const FigureFiles f = WriteFigureFiles(folder.path());
  testing::ExpectSaveFaultsKeepOldFiles(
      {[&](const std::string& path) {
         return RunTervalo({"render", f.viewerCharacter, "--size", "64x48", "-o", path}).status ==
                0;
       },
       "picture.png", /*hookReaches=*/false});
}

TEST(RenderVerb, OutputNamesAreBytes) {
  ScratchFolder folder;
  const FigureFiles f = WriteFigureFiles(folder.path());
  // The bytes FF and FE never occur in UTF-8, so reading the name as such text would fail or
  // change it. The name is relative, so the picture lands in the working directory, not the
  // scratch folder.
  const std::string name = "\xff\xfe.png";
  const ToolRun run = RunTervalo({"render", f.viewerCharacter, "--size", "64x48", "-o", name});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(name + ": 64x48", 0), 0u) << run.out;
  ArgbImage picture;
  EXPECT_TRUE(LoadImageFile(name, &picture));
}

}  // namespace
}  // namespace tervalo::test
