// The one way for a thread other than the GUI thread to have a routine run in the GUI thread:
// a call queue that the GUI thread drains from its event loop and from every wait it makes.
//
// A caller on the GUI thread runs the routine at once. A caller on another thread queues it
// and blocks until the GUI thread has run it; an exception the routine raised is raised
// again in the caller. Without a registered GUI thread (headless runs) every call is direct.
// A Logo process keeps the interpreter lock while it waits, so a routine run this way must
// never wait for that lock or for a process.
#pragma once
#include <chrono>
#include <functional>

// How long a GUI-thread wait sleeps at most before it tests its condition again (for what
// nobody signals).
inline constexpr std::chrono::milliseconds kGuiWaitSlice{5};

// Makes the calling thread the GUI thread. Calls queued from now on wait for it.
void RegisterGuiThread();
// Runs the calls still queued, then forgets the GUI thread (later calls run directly).
// Only the GUI thread itself may unregister; elsewhere it does nothing.
void UnregisterGuiThread();
bool GuiThreadRegistered();
bool OnGuiThread();

// Runs routine() in the GUI thread and returns when it has finished.
void CallInGuiThread(const std::function<void()>& routine);
// The form of the protected descriptors and window operations: routine(object); arguments
// and results travel in fields of the object.
void RunInMainThread(void (*routine)(void* object), void* object);
// Queues routine() for the GUI thread and returns at once: for threads that must not wait for
// it (the shape animation, a media graph's streaming threads, a notice a process leaves). It
// runs in order with the other calls, on the GUI thread, and is destroyed there; what it
// raises is dropped. Posted on the GUI thread it waits for the next drain too, never running
// inside its caller; without a GUI thread registered it runs at once.
void PostToGuiThread(std::function<void()> routine);
// PostToGuiThread only where a GUI thread is registered: true when it was queued; false, the
// routine left untouched and not run, when there is none (for a caller that must not run it
// on its own thread, as a media graph's streaming threads).
bool TryPostToGuiThread(std::function<void()>& routine);

// On the GUI thread: runs every queued call (also those queued while draining); answers how
// many ran. Elsewhere: does nothing and answers 0.
int DrainGuiCalls();

// On the GUI thread: waits until ready() answers true, running queued calls meanwhile.
// ready() is tested after every drain and whenever WakeGuiThread is called (and at least
// every few milliseconds, so a missed wake only delays). Elsewhere: waits without draining.
void GuiWaitUntil(const std::function<bool()>& ready);
// Lets a GUI-thread wait test its condition again.
void WakeGuiThread();

// The GUI thread's event loop, told (on the queuing thread) whenever a call is queued so it can
// schedule a drain. Without one a GUI-thread wait still drains within its slices.
class tGuiEventLoop {
 public:
  virtual ~tGuiEventLoop() = default;
  virtual void CallQueued() {}
  // What a GUI-thread wait waits for may be ready: a wait inside the event loop tests again.
  virtual void Wake() {}
};
// The GUI thread has just woken a thread (set an event it waits for, handed it the lock): the
// answer it will likely queue soon is looked for a moment before the GUI thread sleeps next.
// Elsewhere nothing.
void GuiThreadWokeAThread();
// On the GUI thread before its event loop sleeps: after a wake of another thread, waits a
// moment for a call to be queued; true when one was (drain it). Elsewhere false at once.
bool GuiSpinForCalls();

// Installs the event loop (nil: none). Queuing and waking threads call it under the queue's
// lock for it, so once it is removed no thread is inside it any more.
void InstallGuiEventLoop(tGuiEventLoop* loop);
