// Finding the key of a track that governs a frame.
#pragma once

#include <cstdint>
#include <span>

#include "charfile/records.h"

namespace tervalo {

// The index of the key at or before time in a track whose times are in increasing order
// (equal times allowed): the last key when its time is not above time; otherwise the first key
// whose time equals time, or whose time is below time while the next key's is above it; when
// none is, key 0. Found by binary search, yet always the key that a scan from key 0 stops at.
// -1 for an empty track. A track out of time order gets some key of the track, not necessarily
// the scan's.
std::int32_t FindKeyAtOrBefore(std::span<const AnimKey> track, float time);

}  // namespace tervalo
