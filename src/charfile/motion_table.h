// The motion tool's table of named motions: appended at the end, removed from the end, so a
// motion's index never changes while it exists. Its tracks live in the ToolObjects under it.
#pragma once

#include <cstdint>

#include "platform/reasons.h"

namespace tervalo {

inline constexpr int kMotionCapacity = 24;
inline constexpr int kMotionNameSize = 40;

struct MotionRecord {
  char name[kMotionNameSize] = {};  // zero-terminated, at most 39 characters
  std::int32_t number = 0;          // index given when added
  std::int32_t startFrame = 0;      // file's first frame + startTrim
  std::int32_t endFrame = 0;        // file's last frame - endTrim: play wraps here
  std::int32_t fileFirstFrame = 0;
  std::int32_t fileLastFrame = 0;
  std::int32_t speed = 0;           // milliseconds between two frames
};

struct MotionTable {
  std::int32_t motionCount = 0;
  MotionRecord motions[kMotionCapacity];
  std::int32_t startTrim = 4;
  std::int32_t endTrim = 4;

  std::int32_t MotionCount() const { return motionCount; }
  // Appends a motion; false (with the table-full or name-too-long notice added to *reasons,
  // which may be null) adds nothing.
  bool AddMotion(const char* name, std::int32_t firstFrame, std::int32_t lastFrame,
                 std::int32_t speed, Reasons* reasons = nullptr);
  void RemoveLastMotion();
  void ClearMotions();
  // The record at index, or null when index is not below motionCount.
  MotionRecord* GetMotion(std::int32_t index);
  const MotionRecord* GetMotion(std::int32_t index) const;
};

}  // namespace tervalo
