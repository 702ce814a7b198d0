#include "platform/gfx/raster_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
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

// Workers sleep on a condition variable between jobs; a job is a task and a shared counter
// from which every participant takes indices until none are left. The caller takes indices too,
// and it waits only for workers that joined while the job was open: a worker the scheduler
// wakes late (cores shared with other processes) finds the job closed and never holds it up.
class WorkerPool {
 public:
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Run(int count, int threads, const std::function<void(int)>& task) {
    std::lock_guard<std::mutex> turn(runMutex_);
    const int helpers = std::min(threads, count) - 1;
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
      ++generation_;
    }
    if (helpers > 0) wake_.notify_all();
    Take(task, count);
    std::unique_lock<std::mutex> lock(mutex_);
    open_ = false;
    done_.wait(lock, [this] { return active_ == 0; });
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
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (index >= helpers_ || !open_) continue;
      ++active_;
      const std::function<void(int)>* task = task_;
      const int count = count_;
      lock.unlock();
      Take(*task, count);
      lock.lock();
      if (--active_ == 0) done_.notify_one();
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
  int active_ = 0;     // workers inside the open job
  bool open_ = false;  // workers may still join the job
  std::uint64_t generation_ = 0;
  bool stop_ = false;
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
