// `tervalo convert --to`: the command writes what the sample set holds, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_fixture.h"

namespace tervalo::samples {
namespace {

using testing::ReadBytes;
using testing::SamplePath;
using testing::Tervalo;

// The converted files must match the sample set's revision-1 files byte for byte; the first
// SamplePath call makes the set.
TEST(RevisionOne, ConvertToWritesTheViewersFiles) {
  ASSERT_EQ(
      Tervalo({"convert", SamplePath("hero.tce"), "--to", "tce1", "-o", "to_hero.tce"}).status, 0);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the byte vectors, as EXPECT_EQ
  // would.
  EXPECT_TRUE(ReadBytes("to_hero.tce") == ReadBytes(SamplePath("hero_r1.tce")));
  const testing::ToolRun tae =
      Tervalo({"convert", SamplePath("walk.tae"), "--to", "tae1", "-o", "to_walk.tae"});
  ASSERT_EQ(tae.status, 0) << tae.err;
  EXPECT_NE(tae.out.find("to_walk.tae"), std::string::npos);
  EXPECT_TRUE(ReadBytes("to_walk.tae") == ReadBytes(SamplePath("walk_r1.tae")));

  const struct {
    std::vector<std::string> args;
    // 2 is a command line refused as such, including a motion offered for tce1; 1 is a well-formed
    // one whose input has the wrong revision or is absent, or whose output cannot be written.
    int status;
    // A piece of the expected error text, which tells rows of equal status apart: giving --to
    // twice must be refused for the repetition, even with the same value both times.
    const char* says;
  } cases[] = {
      {{"convert", SamplePath("hero.tce"), "--to", "tce2", "-o", "x.tce"}, 2, "tce1 or tae1"},
      {{"convert", SamplePath("hero.tce"), "--to"}, 2, "--to needs"},
      {{"convert", SamplePath("walk.tae"), "--to", "tce1", "-o", "x.tce"}, 2, "needs a .tce"},
      {{"convert", SamplePath("hero.tce"), SamplePath("walk.tae"), "--to", "tce1", "-o", "x.tce"},
       2,
       "one .tce"},
      {{"convert", SamplePath("hero.tce"), "--to", "tce1"}, 2, "no output"},
      {{"convert", SamplePath("hero.tce"), "--to", "tce1", "--to", "tce1", "-o", "x"}, 2, "once"},
      {{"convert", SamplePath("hero_r1.tce"), "--to", "tce1", "-o", "x.tce"}, 1, "revision 2.1"},
      {{"convert", SamplePath("walk_r1.tae"), "--to", "tae1", "-o", "x.tae"}, 1, "version 2.1"},
      {{"convert", "no_such.tce", "--to", "tce1", "-o", "x.tce"}, 1, "no_such.tce"},
      {{"convert", SamplePath("hero.tce"), "--to", "tce1", "-o", "no_folder/x.tce"}, 1, "x.tce"},
  };
  for (const auto& c : cases) {
    const testing::ToolRun run = Tervalo(c.args);
    EXPECT_EQ(run.status, c.status) << c.says << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tervalo::samples
