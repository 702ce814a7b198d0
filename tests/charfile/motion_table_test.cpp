/*
 * Checks the motion table by itself: adding a motion trims its frame range and numbers it by its
 * index, a full table or a long name is refused with a notice, and removal frees the last index
 * for reuse. The count decides which records GetMotion hands out, while the tests also read the
 * motions array directly to see what a freed record still holds.
 */
#include "charfile/motion_table.h"

#include <gtest/gtest.h>

#include <string>

#include "support/recording_ui.h"
#include "support/shown_reasons.h"

namespace tervalo {
namespace {

const char* kTableFull = "더이상 모션을 추가할수 없습니다.\n개발자에게 문의하여 주십시요.";
// The notice speaks of 40, and a name of exactly 40 characters is already refused; 39 is the
// longest accepted.
const char* kNameTooLong = "모션이름의 40를 넘어갔습니다.\n모션이름을 재설정 해주시기 바랍니다.";

TEST(MotionTable, AddMotionTrimsTheRangeAndNumbersTheMotion) {
  ScopedRecordingUi ui;
  MotionTable table;
  ASSERT_TRUE(table.AddMotion("idle.tae", 0, 50, 20, test::Shown()));
  ASSERT_TRUE(table.AddMotion("walk.tae", 0, 100, 30, test::Shown()));
  const MotionRecord* m = table.GetMotion(1);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "walk.tae");
  EXPECT_EQ(m->number, 1);
  EXPECT_EQ(m->startFrame, 4);
  EXPECT_EQ(m->endFrame, 96);
  EXPECT_EQ(m->fileFirstFrame, 0);
  EXPECT_EQ(m->fileLastFrame, 100);
  EXPECT_EQ(m->speed, 30);
  // An index equal to the count is already outside, and a negative one gives null as well.
  EXPECT_EQ(table.GetMotion(2), nullptr);
  EXPECT_EQ(table.GetMotion(-1), nullptr);
  // A range shorter than both trims is taken unchanged.
  ASSERT_TRUE(table.AddMotion("blink.tae", 10, 12, 30, test::Shown()));
  // With the same trims of 4 the start moves from 10 to 14 and the end from 12 to 8. A record's
  // start is thus not guaranteed to lie before its end.
  EXPECT_GT(table.GetMotion(2)->startFrame, table.GetMotion(2)->endFrame);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(MotionTable, RefusalsShowTheirNoticeAndAddNothing) {
  struct Row {
    const char* label;
    int before;  // motions already in the table
    std::size_t nameLength;
    bool added;
    const char* message;
  };
  // The last row breaks both limits at once. Its single notice shows that capacity is tested
  // before the name's length.
  const Row rows[] = {
      {"39 characters", 0, 39, true, nullptr},
      {"40 characters", 0, 40, false, kNameTooLong},
      {"the 24th motion", 23, 8, true, nullptr},
      {"the 25th motion", 24, 8, false, kTableFull},
      {"a full table reports only itself", 24, 60, false, kTableFull},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A new recorder and a new table for each row keep notices and counts from carrying over.
    ScopedRecordingUi ui;
    MotionTable table;
    for (int i = 0; i < row.before; ++i)
      ASSERT_TRUE(table.AddMotion("m.tae", 0, 10, 30, test::Shown()));
    const std::string name(row.nameLength, 'n');
    EXPECT_EQ(table.AddMotion(name.c_str(), 0, 10, 30, test::Shown()), row.added);
    EXPECT_EQ(table.MotionCount(), row.before + (row.added ? 1 : 0));
    if (row.message == nullptr) {
      EXPECT_TRUE(ui.ui.messages.empty());
    } else {
      ASSERT_EQ(ui.ui.messages.size(), 1u);
      EXPECT_EQ(ui.ui.messages[0].title, "확인 메시지");
      EXPECT_EQ(ui.ui.messages[0].text, row.message);
    }
  }
}

TEST(MotionTable, RemoveAndClearGiveBackTheirIndices) {
  MotionTable table;
  // Removing from an empty table does nothing; the count must not drop below 0.
  table.RemoveLastMotion();
  EXPECT_EQ(table.MotionCount(), 0);
  table.AddMotion("a_long_motion_name.tae", 0, 100, 30, test::Shown());
  table.AddMotion("b.tae", 7, 70, 25, test::Shown());
  table.RemoveLastMotion();
  EXPECT_EQ(table.MotionCount(), 1);
  EXPECT_EQ(table.GetMotion(1), nullptr);
  // Read from the array because GetMotion no longer returns this record. Its name and trimmed
  // range are reset at once, while the file's range stays until the index is used again.
  EXPECT_EQ(table.motions[1].name[0], '\0');
  EXPECT_EQ(table.motions[1].endFrame, 0);
  EXPECT_EQ(table.motions[1].fileFirstFrame, 7) << "kept until the record is filled again";
  EXPECT_EQ(table.motions[1].fileLastFrame, 70);
  table.AddMotion("c.tae", 1, 2, 3, test::Shown());
  EXPECT_EQ(table.GetMotion(1)->number, 1);
  EXPECT_EQ(table.GetMotion(1)->fileLastFrame, 2);

  table.ClearMotions();
  EXPECT_EQ(table.MotionCount(), 0);
  EXPECT_EQ(table.motions[0].name[0], '\0');
  table.AddMotion("z.tae", 0, 10, 30, test::Shown());
  EXPECT_EQ(table.GetMotion(0)->number, 0);
  // The first name in this record had 22 characters. Comparing 22 bytes, 5 for "z.tae" and 17
  // zeros, shows that no tail of the old name is left behind the new one.
  EXPECT_EQ(std::string(table.motions[0].name, 22), std::string("z.tae") + std::string(17, '\0'));
}

}  // namespace
}  // namespace tervalo
