#include "platform/gfx/raster_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace tervalo::gfx {

namespace {

int DefaultThreadCount() {
  if (const char* env = std::getenv("TERVALO_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end != env && *end == '\0' && n >= 1 && n <= kMaxRasterThreads) return static_cast<int>(n);
  }
  // The affinity mask, not the machine's core count: a process pinned to four cores gets four.
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = 0;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, kMaxRasterThreads);
}

std::atomic<int> g_override{0};

// Waits with the processor's pause hint: a spinning thread leaves the core's other hardware
// thread (and the memory system) its share.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How long a thread spins for the next event before it sleeps. A frame hands work to the
// workers several times (clear, vertices, set-up, tiles) with gaps of microseconds between,
// and waking a sleeping thread costs tens of microseconds; a spin of this length catches the
// hand-offs of one frame and of back-to-back frames, and an idle pool still sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(200);

// Spins until done() or kSpinTime has passed; true when done() became true.
template <class Done>
bool SpinUntil(Done&& done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      Pause();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

// Workers wait for jobs (spinning briefly, then on a condition variable); a job is a task and a
// shared counter from which every participant takes indices until none are left. The caller
// takes indices too, and it waits only for workers that joined while the job was open: a worker
// the scheduler wakes late (cores shared with other processes) finds the job closed and never
// holds it up.
class WorkerPool {
 public:
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Run(int count, int threads, const std::function<void(int)>& task) {
    std::lock_guard<std::mutex> turn(runMutex_);
    const int helpers = std::min(threads, count) - 1;
    bool sleepers = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (static_cast<int>(workers_.size()) < helpers) {
        const int index = static_cast<int>(workers_.size());
        workers_.emplace_back([this, index] { Work(index); });
      }
      task_ = &task;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      helpers_ = helpers;
      open_ = true;
      generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
      sleepers = sleepers_ > 0;
    }
    if (helpers > 0 && sleepers) wake_.notify_all();
    Take(task, count);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = false;
    }
    // Workers still inside finish their last index; that is short, so spin first.
    if (!SpinUntil([this] { return active_.load(std::memory_order_acquire) == 0; })) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return active_.load(std::memory_order_acquire) == 0; });
    }
    task_ = nullptr;
  }

 private:
  void Take(const std::function<void(int)>& task, int count) {
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
      task(i);
    }
  }

  void Work(int index) {
    std::uint64_t seen = 0;
    for (;;) {
      SpinUntil([&] {
        return generation_.load(std::memory_order_acquire) != seen ||
               stop_.load(std::memory_order_relaxed);
      });
      std::unique_lock<std::mutex> lock(mutex_);
      ++sleepers_;
      wake_.wait(lock, [&] {
        return stop_.load(std::memory_order_relaxed) ||
               generation_.load(std::memory_order_relaxed) != seen;
      });
      --sleepers_;
      if (stop_.load(std::memory_order_relaxed)) return;
      seen = generation_.load(std::memory_order_relaxed);
      if (index >= helpers_ || !open_) continue;
      active_.fetch_add(1, std::memory_order_relaxed);
      const std::function<void(int)>* task = task_;
      const int count = count_;
      lock.unlock();
      Take(*task, count);
      // The caller may be asleep on done_ by now; notifying under the mutex cannot miss it.
      if (active_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        lock.lock();
        done_.notify_one();
      }
    }
  }

  std::mutex runMutex_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  int helpers_ = 0;
  int sleepers_ = 0;            // workers inside wake_.wait (or about to be)
  std::atomic<int> active_{0};  // workers inside the open job
  bool open_ = false;           // workers may still join the job
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace

int RasterThreadCount() {
  const int forced = g_override.load(std::memory_order_relaxed);
  if (forced > 0) return forced;
  static const int defaultCount = DefaultThreadCount();
  return defaultCount;
}

void SetRasterThreadCount(int count) {
  g_override.store(std::clamp(count, 0, kMaxRasterThreads), std::memory_order_relaxed);
}

void RunParallel(int count, int threads, const std::function<void(int)>& task) {
  if (count <= 0) return;
  if (threads <= 1 || count == 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  static WorkerPool pool;
  pool.Run(count, std::min(threads, kMaxRasterThreads), task);
}

}  // namespace tervalo::gfx
