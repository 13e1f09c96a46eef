#pragma once
// Ending a worker thread from any thread, its own included.
#include <memory>
#include <thread>

namespace qz {

// Joins the thread and drops it. A thread cannot wait for itself (a service ended
// from one of its own callbacks): that one is let go and ends on its own.
inline void JoinUnlessSelf(std::unique_ptr<std::thread>& thread) {
  if (!thread || !thread->joinable()) return;
  if (thread->get_id() == std::this_thread::get_id()) {
    thread->detach();
  } else {
    thread->join();
  }
  thread.reset();
}

}  // namespace qz
