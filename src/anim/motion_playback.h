// The motion tool's frame clock: looping the current motion, blending to a newly selected one,
// and single-frame steps. The state is character.playback; the motions character.motionTable.
#pragma once

#include <cstdint>

#include "charfile/tool_character.h"
#include "platform/clock/clock.h"

namespace tervalo {

// Number of blend steps from the previous motion's pose to the new motion's start pose.
inline constexpr int kTransitionSteps = 10;

// One pass of the tool's loop: nothing while not playing or with no motion loaded; otherwise
// TransitionTick while a blend is under way, else PlayMotionTick; then AverageSeams.
// True when the character was posed.
bool UpdateMotion(ToolCharacter& character, const Clock& clock = ProgramClock());

// At least the current motion's speed in milliseconds after the last tick: the next frame,
// wrapping from endFrame to startFrame, posed with the motion-tool sampling rules when it
// differs from the last sampled frame. False, nothing changed, when the current motion is not
// loaded. True when it posed.
bool PlayMotionTick(ToolCharacter& character, const Clock& clock = ProgramClock());

// Starts a blend from the shown motion at its current frame to motion index at its start frame.
// An index that names no loaded motion is ignored (false).
bool SelectMotion(ToolCharacter& character, std::int32_t index);

// At least transitionInterval milliseconds after the last tick: one blend step (t = step / 10)
// between the previous motion's keys at or before its frame and the current motion's keys at or
// before its start frame, posed for every object; step 10 shows the start pose and ends the
// blend. A part (rotation or position) blends only when both motions animate it, else it comes
// from bindLocal. Returns true when it posed.
bool TransitionTick(ToolCharacter& character, const Clock& clock = ProgramClock());

// One frame forward or back, clamped to 0 and the current motion's fileLastFrame, posed when it
// differs from the last sampled frame, then AverageSeams; needs no time and works while stopped.
// While a blend is under way it only cancels the blend. True when it posed.
bool StepFrame(ToolCharacter& character, bool forward);

// Poses the tool's character at frame of motion as a play tick would (current motion = motion,
// current frame = last sampled frame = frame) and averages the seams, without the clock. motion
// must name a loaded motion, or be 0 with none loaded (every object then keeps its bindLocal).
// False, nothing changed, otherwise.
bool PoseMotionFrame(ToolCharacter& character, std::int32_t motion, float frame);

}  // namespace tervalo
