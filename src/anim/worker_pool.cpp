#include "anim/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tervalo {
namespace {
constexpr int kMaxThreads = 64;
}  // namespace

int ConfiguredThreadCount() {
  if (const char* text = std::getenv("TERVALO_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
  }
  // The processors of the affinity mask, so a process pinned with taskset uses what it has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n >= 1) return std::min(n, kMaxThreads);
  }
  const int n = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, kMaxThreads);
}

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::Run(std::size_t parts, const std::function<void(std::size_t)>& part) {
  if (parts == 0) return;
  if (workers_.empty() || parts == 1) {
    for (std::size_t i = 0; i < parts; ++i) part(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    part_ = &part;
    parts_ = parts;
    next_ = 0;
    finished_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  Drain();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return finished_ == parts_; });
  part_ = nullptr;
}

// Takes parts until none is left. A part is handed out only while the job it belongs to is
// unfinished, so part_ is still the caller's function when it is called.
void WorkerPool::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < parts_) {
    const std::size_t i = next_++;
    const std::function<void(std::size_t)>* part = part_;
    lock.unlock();
    (*part)(i);
    lock.lock();
    if (++finished_ == parts_) done_.notify_all();
  }
}

void WorkerPool::Work() {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    Drain();
  }
}

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool(ConfiguredThreadCount());
  return pool;
}

}  // namespace tervalo
