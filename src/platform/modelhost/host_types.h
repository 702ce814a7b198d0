// The modelling host's basic types: Win32-style integers and handles, host time, intervals.
// Time is counted in ticks (TimeValue); a frame is GetTicksPerFrame() ticks.
#pragma once

#include <cstdint>

namespace tervalo::modelhost {

using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using TCHAR = char;
// A module handle: the load address of a plug-in library; null when unknown.
using HINSTANCE = void*;
// A window handle; the stand-in host has no windows and passes null.
using HWND = void*;
// Host time in ticks.
using TimeValue = std::int32_t;

// A closed range of host time [start, end], in ticks.
struct Interval {
  TimeValue start = 0;
  TimeValue end = 0;
  TimeValue Start() const { return start; }
  TimeValue End() const { return end; }
};

}  // namespace tervalo::modelhost
