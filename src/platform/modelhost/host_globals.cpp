/*
 * Holds the two process-wide time settings; a rejected value leaves the previous one in place
 * rather than restoring the default.
 */
#include "platform/modelhost/host_globals.h"

namespace tervalo::modelhost {
namespace {

int gTicksPerFrame = 160;
int gFrameRate = 30;

}  // namespace

int GetTicksPerFrame() { return gTicksPerFrame; }
int GetFrameRate() { return gFrameRate; }

void SetTicksPerFrame(int ticks) {
  if (ticks >= 1) gTicksPerFrame = ticks;
}

void SetFrameRate(int rate) {
  if (rate >= 1) gFrameRate = rate;
}

}  // namespace tervalo::modelhost
