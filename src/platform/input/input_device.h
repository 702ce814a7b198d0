// One keyboard or mouse device, made by InputSystem::CreateDevice: the program's handle on the
// window's keyboard or mouse, acquired while the window has the focus and lost when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/hresult.h"

namespace tervalo {
namespace input_detail {
struct SharedState;
}

enum class InputDeviceKind { kKeyboard, kMouse };
// The two data formats: 256 key bytes, or a 16-byte MouseState.
enum class InputDataFormat { kKeyboard, kMouse };

}  // namespace tervalo

// Cooperative levels: exactly one of EXCLUSIVE / NONEXCLUSIVE and one of FOREGROUND / BACKGROUND.
inline constexpr std::uint32_t DISCL_EXCLUSIVE = 0x1;
inline constexpr std::uint32_t DISCL_NONEXCLUSIVE = 0x2;
inline constexpr std::uint32_t DISCL_FOREGROUND = 0x4;
inline constexpr std::uint32_t DISCL_BACKGROUND = 0x8;

inline constexpr HRESULT DI_OK = S_OK;
inline constexpr HRESULT DI_NOEFFECT = S_FALSE;
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
inline constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);

namespace tervalo {

// States: not acquired (after creation or Unacquire) → acquired → lost (a foreground device whose
// window lost the focus; every read reports DIERR_INPUTLOST until Acquire or Unacquire).
// A device may outlive the InputSystem that made it; it then reads the last state it was fed.
class InputDevice {
 public:
  InputDevice(InputDeviceKind kind, std::shared_ptr<const input_detail::SharedState> state);
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  InputDeviceKind kind() const { return kind_; }
  // DIERR_INVALIDPARAM for the other kind's format, DIERR_ACQUIRED while acquired.
  HRESULT SetDataFormat(InputDataFormat format);
  // DIERR_INVALIDPARAM for a bad combination of DISCL_ flags, DIERR_ACQUIRED while acquired.
  HRESULT SetCooperativeLevel(std::uint32_t flags);
  // The event buffer length; recorded only, as the programs read the immediate state. Negative
  // sizes are refused with DIERR_INVALIDPARAM.
  HRESULT SetBufferSize(int entries);
  // DI_OK, or DI_NOEFFECT when already acquired. DIERR_INVALIDPARAM before SetDataFormat;
  // DIERR_OTHERAPPHASPRIO for a foreground device while its window has no focus.
  HRESULT Acquire();
  // DI_OK, or DI_NOEFFECT when not acquired.
  HRESULT Unacquire();
  // DI_NOEFFECT when acquired (the state is always current), else as GetDeviceState.
  HRESULT Poll();
  // Copies the state into data: 256 key bytes (size 256) or a MouseState (size 16). DI_OK;
  // DIERR_INVALIDPARAM for a null buffer or another size; DIERR_NOTACQUIRED; DIERR_INPUTLOST.
  // A mouse read restarts the relative movement from zero.
  HRESULT GetDeviceState(void* data, std::size_t size);

  bool acquired() const { return acquired_ && !IsLost(); }
  std::uint32_t cooperativeLevel() const { return cooperativeLevel_; }
  int bufferSize() const { return bufferSize_; }

 private:
  bool IsLost() const;
  HRESULT ReadyToRead() const;

  InputDeviceKind kind_;
  std::shared_ptr<const input_detail::SharedState> state_;
  bool hasFormat_ = false;
  std::uint32_t cooperativeLevel_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  int bufferSize_ = 0;
  bool acquired_ = false;
  std::uint64_t focusLossesAtAcquire_ = 0;
  std::int64_t seenX_ = 0;
  std::int64_t seenY_ = 0;
  std::int64_t seenWheel_ = 0;
};

}  // namespace tervalo
