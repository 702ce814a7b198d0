// A fixed set of worker threads that run the parts of one job together with the caller.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tervalo {

// The number of threads the parallel loops use: TERVALO_THREADS when it is a whole number from 1
// to 64 (the software device's range too), otherwise the processors this process may run on, at
// most 64.
int ConfiguredThreadCount();

class WorkerPool {
 public:
  // threads: the caller plus threads − 1 workers (at least one thread in all).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls part(i) once for every i in [0, parts), spread over the threads, and returns when
  // all calls have returned. part must not throw and must not call Run on the same pool.
  void Run(std::size_t parts, const std::function<void(std::size_t)>& part);

  // The pool of ConfiguredThreadCount() threads, made on first use and kept for the process.
  static WorkerPool& Shared();

 private:
  void Work();
  void Drain();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* part_ = nullptr;
  std::size_t parts_ = 0;
  std::size_t next_ = 0;
  std::size_t finished_ = 0;
  std::size_t generation_ = 0;
  bool stopping_ = false;
};

}  // namespace tervalo
