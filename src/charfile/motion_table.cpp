/*
 * Keeps the motions in a fixed array whose first motionCount records are in use. Adding fills the
 * next record and removal takes only the last, so an index stays valid while later motions come
 * and go.
 */
#include "charfile/motion_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "charfile/file_io.h"

namespace tervalo {
namespace {

void ResetRecord(MotionRecord& record) {
  std::memset(record.name, 0, sizeof record.name);
  record.number = 0;
  record.startFrame = 0;
  record.endFrame = 0;
  record.speed = 0;
}

// a + b held at the int32 limits: file frames near them must not overflow the trims.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  using Limits = std::numeric_limits<std::int32_t>;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{a} + b, Limits::min(), Limits::max()));
}

}  // namespace

bool MotionTable::AddMotion(const char* name, std::int32_t firstFrame, std::int32_t lastFrame,
                            std::int32_t speed, Reasons* reasons) {
  if (motionCount >= kMotionCapacity) {
    AddNotice(reasons, "더이상 모션을 추가할수 없습니다.\n개발자에게 문의하여 주십시요.");
    return false;
  }
  // A name as long as the field is refused too, because the last byte must stay zero to end the
  // string.
  if (std::strlen(name) >= static_cast<std::size_t>(kMotionNameSize)) {
    AddNotice(reasons,
              FormatC("모션이름의 %d를 넘어갔습니다.\n모션이름을 재설정 해주시기 바랍니다.",
                      kMotionNameSize));
    return false;
  }
  MotionRecord& record = motions[motionCount];
  std::memset(record.name, 0, sizeof record.name);
  std::memcpy(record.name, name, std::strlen(name));
  record.number = motionCount;
  // The trims narrow the range from both ends: frames 0 to 100 with startTrim 2 and endTrim 3 give
  // 2 to 97. The untrimmed frames are kept beside them.
  record.startFrame = SaturatingAdd(firstFrame, startTrim);
  record.endFrame = SaturatingAdd(lastFrame, -endTrim);
  record.fileFirstFrame = firstFrame;
  record.fileLastFrame = lastFrame;
  record.speed = speed;
  ++motionCount;
  return true;
}

void MotionTable::RemoveLastMotion() {
  if (motionCount == 0) return;
  // Lowered first, so that motionCount is then the index of the record to reset.
  --motionCount;
  ResetRecord(motions[motionCount]);
}

void MotionTable::ClearMotions() {
  for (int i = 0; i < motionCount; ++i) ResetRecord(motions[i]);
  motionCount = 0;
}

// The bound is the count in use, not the capacity, so an unused record gives null.
MotionRecord* MotionTable::GetMotion(std::int32_t index) {
  return index >= 0 && index < motionCount ? &motions[index] : nullptr;
}

const MotionRecord* MotionTable::GetMotion(std::int32_t index) const {
  return index >= 0 && index < motionCount ? &motions[index] : nullptr;
}

}  // namespace tervalo
