// The menu items of the view aids, the same in both programs: a "&View" menu added after the
// documented ones, and File's "Save &Picture...". Their command numbers follow the documented
// ones of both programs without meeting them.
#pragma once

#include <vector>

#include "platform/ui/menu_table.h"

namespace tervalo {

inline constexpr int kCmdFrameCharacter = 40101;
inline constexpr int kCmdFramedTopView = 40102;
inline constexpr int kCmdFramedLeftView = 40103;
inline constexpr int kCmdFramedFrontView = 40104;
inline constexpr int kCmdFitToCharacter = 40105;  // a check mark
inline constexpr int kCmdSkeleton = 40106;         // a check mark
inline constexpr int kCmdTimeline = 40107;         // a check mark
inline constexpr int kCmdSavePicture = 40108;
inline constexpr int kCmdWatchFiles = 40109;       // a check mark
inline constexpr int kCmdProblems = 40110;         // a check mark

// The keys of the aids, as virtual-key codes: F frames, B toggles the skeleton, T the timeline,
// P the Problems panel.
inline constexpr int kKeyFrameCharacter = 'F';
inline constexpr int kKeySkeleton = 'B';
inline constexpr int kKeyTimeline = 'T';
inline constexpr int kKeyProblems = 'P';

// "&View": Frame Character, the three framed presets, separator, Fit to Character, Skeleton,
// Timeline, Reload on Change, Problems.
MenuEntry ViewAidsMenu();
// File's "Save &Picture..." entry.
MenuEntry SavePictureMenuEntry();

}  // namespace tervalo
