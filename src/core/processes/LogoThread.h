// Threads with a large stack for Logo processes (deep recursion must end in a Logo error,
// never in a crash of the native stack).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>

// 256 MB: enough for the deepest nesting the evaluator allows before it raises its own
// stack-overflow error.
inline constexpr std::size_t kLogoThreadStackSize = std::size_t(256) * 1024 * 1024;

// A joinable thread running a std::function on a stack of the given size.
// Exceptions leaving the routine are caught and kept (see Exception()); they never
// terminate the program.
class tLogoThread {
 public:
  tLogoThread() = default;
  // Starts at once; throws std::system_error when the thread cannot be created.
  explicit tLogoThread(std::function<void()> routine, std::size_t stackSize = kLogoThreadStackSize);
  tLogoThread(const tLogoThread&) = delete;
  tLogoThread& operator=(const tLogoThread&) = delete;
  tLogoThread(tLogoThread&& other) noexcept;
  tLogoThread& operator=(tLogoThread&& other) noexcept;
  // A thread still running is joined here: a detached process thread would outlive its data.
  ~tLogoThread();

  // Starts a thread on an empty object; throws std::logic_error when one is already held.
  void Start(std::function<void()> routine, std::size_t stackSize = kLogoThreadStackSize);
  bool Joinable() const { return started_; }
  // Waits for the end of the thread; no-op when nothing runs.
  void Join();
  // The exception that left the routine, after Join (null when it returned normally).
  std::exception_ptr Exception() const;
  struct Start_t;  // internal: routine and kept exception

 private:
  pthread_t thread_{};
  bool started_ = false;
  Start_t* start_ = nullptr;  // owned: routine and the kept exception
};

// Runs the routine on a new large-stack thread and waits for it; the routine's exception,
// if any, is raised again in the caller.
void RunOnLogoThread(std::function<void()> routine, std::size_t stackSize = kLogoThreadStackSize);
