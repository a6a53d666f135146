/*
 * Runs a std::function on a pthread whose stack size the caller picks, and carries an exception
 * that leaves it back to the joining side. Start puts the routine, the creator's world and an
 * empty error slot in a heap record; ThreadEntry reads that record on the new thread and writes
 * the error into it. The record stays with the object until the next Start, a move or destruction,
 * so Exception still answers after Join. RunOnLogoThread chains the steps: start, join, rethrow.
 */
#include "core/processes/LogoThread.h"

#include <climits>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/processes/ThreadState.h"

struct tLogoThread::Start_t {
  std::function<void()> routine;
  std::exception_ptr error;
  tWorldState* world;  // the creator's
};

namespace {

void* ThreadEntry(void* arg) {
  auto* start = static_cast<tLogoThread::Start_t*>(arg);
  CurrentThreadState().world = start->world;
  try {
    start->routine();
  } catch (...) {
    start->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

tLogoThread::tLogoThread(std::function<void()> routine, std::size_t stackSize) {
  Start(std::move(routine), stackSize);
}

tLogoThread::tLogoThread(tLogoThread&& other) noexcept
    : thread_(other.thread_), started_(other.started_), start_(other.start_) {
  other.started_ = false;
  other.start_ = nullptr;
}

tLogoThread& tLogoThread::operator=(tLogoThread&& other) noexcept {
  if (this != &other) {
    Join();
    // Join has ended the old thread's use of its record, so it can go before the other's is taken
    // over.
    delete start_;
    thread_ = other.thread_;
    started_ = other.started_;
    start_ = other.start_;
    other.started_ = false;
    other.start_ = nullptr;
  }
  return *this;
}

tLogoThread::~tLogoThread() {
  Join();
  delete start_;
}

void tLogoThread::Start(std::function<void()> routine, std::size_t stackSize) {
  if (started_) throw std::logic_error("tLogoThread: a thread is already running");
  delete start_;
  start_ = new Start_t{std::move(routine), nullptr, CurrentThreadState().world};

  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "pthread_attr_init");
  // The least is a sysconf answer (a long) on this C library.
  if (const auto least = static_cast<std::size_t>(PTHREAD_STACK_MIN); stackSize < least) stackSize = least;
  rc = pthread_attr_setstacksize(&attr, stackSize);
  if (rc == 0) rc = pthread_create(&thread_, &attr, &ThreadEntry, start_);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "pthread_create");
  started_ = true;
}

void tLogoThread::Join() {
  if (!started_) return;
  // Cleared first, so that a second Join, such as the destructor's, does not join the same pthread
  // twice.
  started_ = false;
  pthread_join(thread_, nullptr);
}

std::exception_ptr tLogoThread::Exception() const { return start_ ? start_->error : nullptr; }

void RunOnLogoThread(std::function<void()> routine, std::size_t stackSize) {
  tLogoThread thread(std::move(routine), stackSize);
  thread.Join();
  if (auto error = thread.Exception()) std::rethrow_exception(error);
}
