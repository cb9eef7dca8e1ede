// One thread of its own that runs the jobs handed to it one after another, in the order given: slow
// file work (a durable save waits for the disk) without holding up the thread that hands it over.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kv {

class SerialWorker {
 public:
  SerialWorker();
  // Runs the jobs still waiting, then ends the thread.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Any thread. `job` runs on the worker's thread after every job posted before it.
  void Post(std::function<void()> job);
  // Any thread but the worker's. Returns once every job posted before the call has run.
  void WaitIdle();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kv
