#pragma once
// What keeps a server module in use: its live objects and its class factories'
// server locks. DllCanUnloadNow answers S_OK only when none is left. The count is
// per module: every binary that links this layer has its own.
#include <atomic>
#include <cstdint>

namespace qz::com {

class ModuleLock {
 public:
  static void Lock() { count_.fetch_add(1, std::memory_order_relaxed); }
  static void Unlock() { count_.fetch_sub(1, std::memory_order_acq_rel); }
  static int64_t Count() { return count_.load(std::memory_order_acquire); }

 private:
  static inline std::atomic<int64_t> count_{0};
};

// Base of the objects a module hands out: one reference at creation, the module
// kept in use while the object lives. The final class answers QueryInterface and
// forwards AddRef and Release here.
class RefCounted {
 public:
  RefCounted() { ModuleLock::Lock(); }
  virtual ~RefCounted() { ModuleLock::Unlock(); }
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

 protected:
  uint32_t AddRefImpl() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t ReleaseImpl() {
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<uint32_t> refs_{1};
};

}  // namespace qz::com
