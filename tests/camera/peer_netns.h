#pragma once
// A second network namespace for tests that already run in a private one: its own
// thread enters a fresh namespace, and what runs there (sockets created, commands
// started) belongs to it. With a veth pair whose far end is moved in, it is another
// host on an Ethernet link: simulated cameras live there, the code under test stays
// in the test's namespace, and traffic between them crosses the link.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace qzt {

class PeerNamespace {
 public:
  PeerNamespace() {
    std::promise<bool> entered;
    auto ready = entered.get_future();
    mThread = std::thread([this, &entered] {
      const bool ok = unshare(CLONE_NEWNET) == 0 && std::system("ip link set lo up >/dev/null 2>&1") == 0;
      mTid = static_cast<pid_t>(syscall(SYS_gettid));
      entered.set_value(ok);
      Serve();
    });
    mOk = ready.get();
  }
  ~PeerNamespace() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStop = true;
    }
    mWake.notify_all();
    mThread.join();
  }
  PeerNamespace(const PeerNamespace&) = delete;
  PeerNamespace& operator=(const PeerNamespace&) = delete;

  bool ok() const { return mOk; }

  // Runs fn on the namespace's thread and waits for it.
  void Run(std::function<void()> fn) {
    std::promise<void> done;
    auto finished = done.get_future();
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mTask = [&] {
        fn();
        done.set_value();
      };
    }
    mWake.notify_all();
    finished.get();
  }

  // A shell command run inside the namespace; true when it succeeded.
  bool Shell(const std::string& command) {
    bool ok = false;
    Run([&] { ok = std::system((command + " >/dev/null 2>&1").c_str()) == 0; });
    return ok;
  }

  // Moves an interface of the test's namespace in here.
  bool Adopt(const std::string& interfaceName) {
    const std::string command = "ip link set " + interfaceName + " netns " + std::to_string(mTid);
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [this] { return mStop || mTask != nullptr; });
      if (mTask) {
        auto task = std::move(mTask);
        mTask = nullptr;
        lock.unlock();
        task();
        lock.lock();
        continue;
      }
      if (mStop) return;
    }
  }

  std::mutex mMutex;
  std::condition_variable mWake;
  std::function<void()> mTask;
  bool mStop = false;
  bool mOk = false;
  pid_t mTid = 0;
  std::thread mThread;
};

}  // namespace qzt
