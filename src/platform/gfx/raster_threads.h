// The worker threads the software device draws with, and how many there are.
#pragma once

#include <functional>

namespace tervalo::gfx {

// Threads a draw call may use (the caller's included), 1 to kMaxRasterThreads: the value of
// TERVALO_THREADS when it is a number in that range, else the cores this process may run on.
int RasterThreadCount();
// Replaces that count for the rest of the process (tests, benchmarks); 0 goes back to the
// default. Values above kMaxRasterThreads are taken as kMaxRasterThreads.
void SetRasterThreadCount(int count);
inline constexpr int kMaxRasterThreads = 64;

// Calls task(i) once for every i in [0, count), spread over up to `threads` threads of which the
// caller is one, and returns when every call has returned. Tasks must not call RunParallel.
// Calls from several threads at once take turns.
void RunParallel(int count, int threads, const std::function<void(int)>& task);

}  // namespace tervalo::gfx
