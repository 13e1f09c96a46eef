#pragma once
// The base interfaces of the component layer: every object answers QueryInterface
// for the interfaces it implements and counts its references; a class factory
// makes the objects of one class. Objects are used across a dlopen boundary
// through these virtual tables only.
#include <cstdint>

#include "platform/com/com_status.h"
#include "platform/com/guid.h"

namespace qz::com {

class IUnknown {
 public:
  // S_OK with *out holding a new reference, E_NOINTERFACE (*out null), E_POINTER.
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  // The count left; the object is gone when it reaches 0.
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;  // objects go only through Release
};

class IClassFactory : public IUnknown {
 public:
  // A new object of the class: S_OK, CLASS_E_NOAGGREGATION for an outer object,
  // E_POINTER, E_NOINTERFACE, E_OUTOFMEMORY.
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  // Keeps the module loaded while locked (counted).
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Signatures of a server module's four exports.
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

// Holds one reference and releases it when it goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Where a call stores a new reference (what was held is released first).
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }
  void Reset() {
    if (p_ != nullptr) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }

 private:
  T* p_ = nullptr;
};

}  // namespace qz::com
