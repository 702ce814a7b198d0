/*
 * Takes a device from configuration through acquisition to reading the state it shares with the
 * window's feed. A format must be set before Acquire succeeds, and format and cooperative level
 * change only while unacquired. Acquire notes the shared focus-loss count and movement totals, and
 * later reads compare against those notes, so a device needs no message when the focus goes or the
 * mouse moves.
 */
#include "platform/input/input_device.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/input/input_shared_state.h"
#include "platform/input/mouse_state.h"

namespace tervalo {
namespace {

std::int32_t ClampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool ValidCooperativeLevel(std::uint32_t flags) {
  const std::uint32_t known =
      DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND;
  if ((flags & ~known) != 0) return false;
  // Each != between the two tests is an exclusive or: 0x5 passes, 0x3 fails with both access bits
  // set, and 0x1 fails for want of a scope.
  const bool oneAccess = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
  const bool oneScope = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
  return oneAccess && oneScope;
}

}  // namespace

InputDevice::InputDevice(InputDeviceKind kind,
                         std::shared_ptr<const input_detail::SharedState> state)
    : kind_(kind), state_(std::move(state)) {}

HRESULT InputDevice::SetDataFormat(InputDataFormat format) {
  // A lost device still has acquired_ set, so it too is refused here until Unacquire.
  if (acquired_) return DIERR_ACQUIRED;
  const bool matches =
      (kind_ == InputDeviceKind::kKeyboard) == (format == InputDataFormat::kKeyboard);
  if (!matches) return DIERR_INVALIDPARAM;
  hasFormat_ = true;
  return DI_OK;
}

HRESULT InputDevice::SetCooperativeLevel(std::uint32_t flags) {
  if (acquired_) return DIERR_ACQUIRED;
  if (!ValidCooperativeLevel(flags)) return DIERR_INVALIDPARAM;
  cooperativeLevel_ = flags;
  return DI_OK;
}

HRESULT InputDevice::SetBufferSize(int entries) {
  if (entries < 0) return DIERR_INVALIDPARAM;
  bufferSize_ = entries;
  return DI_OK;
}

bool InputDevice::IsLost() const {
  // Comparing counts rather than the foreground flag keeps the device lost even when the focus
  // went and came back between two reads.
  return acquired_ && (cooperativeLevel_ & DISCL_FOREGROUND) != 0 &&
         state_->focusLosses != focusLossesAtAcquire_;
}

HRESULT InputDevice::Acquire() {
  if (!hasFormat_) return DIERR_INVALIDPARAM;
  // A lost device falls through, so Acquire alone recovers it without Unacquire first.
  if (acquired_ && !IsLost()) return DI_NOEFFECT;
  if ((cooperativeLevel_ & DISCL_FOREGROUND) != 0 && !state_->foreground) {
    return DIERR_OTHERAPPHASPRIO;
  }
  acquired_ = true;
  focusLossesAtAcquire_ = state_->focusLosses;
  // Movement made while the device was not ours is not reported.
  seenX_ = state_->totalX;
  seenY_ = state_->totalY;
  seenWheel_ = state_->totalWheel;
  return DI_OK;
}

HRESULT InputDevice::Unacquire() {
  if (!acquired_) return DI_NOEFFECT;
  acquired_ = false;
  return DI_OK;
}

HRESULT InputDevice::ReadyToRead() const {
  if (!acquired_) return DIERR_NOTACQUIRED;
  if (IsLost()) return DIERR_INPUTLOST;
  return DI_OK;
}

HRESULT InputDevice::Poll() {
  const HRESULT hr = ReadyToRead();
  return FAILED(hr) ? hr : DI_NOEFFECT;
}

HRESULT InputDevice::GetDeviceState(void* data, std::size_t size) {
  const std::size_t expected =
      kind_ == InputDeviceKind::kKeyboard ? state_->keys.size() : sizeof(MouseState);
  if (data == nullptr || size != expected) return DIERR_INVALIDPARAM;
  // Checked before the seen totals move, so a failed read uses up no movement.
  const HRESULT hr = ReadyToRead();
  if (FAILED(hr)) return hr;
  if (kind_ == InputDeviceKind::kKeyboard) {
    std::memcpy(data, state_->keys.data(), state_->keys.size());
    return DI_OK;
  }
  MouseState mouse;
  // With totalX at 130 and seenX_ at 100 this gives 30; a second read with no movement in between
  // gives 0.
  mouse.dx = ClampToInt32(state_->totalX - seenX_);
  mouse.dy = ClampToInt32(state_->totalY - seenY_);
  mouse.wheel = ClampToInt32(state_->totalWheel - seenWheel_);
  std::memcpy(mouse.buttons, state_->buttons.data(), sizeof mouse.buttons);
  seenX_ = state_->totalX;
  seenY_ = state_->totalY;
  seenWheel_ = state_->totalWheel;
  std::memcpy(data, &mouse, sizeof mouse);
  return DI_OK;
}

}  // namespace tervalo
