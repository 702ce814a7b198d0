// The host's global time settings, shared by the host and every plug-in in the process.
#pragma once

namespace tervalo::modelhost {

// Ticks per frame (default 160) and frames per second (default 30) of the current scene.
int GetTicksPerFrame();
int GetFrameRate();
// Set by the host when it opens a scene; values below 1 are ignored.
void SetTicksPerFrame(int ticks);
void SetFrameRate(int rate);

}  // namespace tervalo::modelhost
