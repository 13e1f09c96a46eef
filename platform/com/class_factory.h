#pragma once
// The class factories of a server module. Each factory is a static object of the
// module that makes the objects of one class and writes or removes its class's
// registry entries; the module's factories form a list in the order they were
// constructed (their order of definition), which the module's exports walk.
#include <cstdint>
#include <string>

#include "platform/com/unknown.h"

namespace qz::com {

class ClassFactory : public IClassFactory {
 public:
  // Makes a new object with one reference: S_OK, E_OUTOFMEMORY.
  using Creator = HRESULT (*)(IUnknown** out);

  ClassFactory(const CLSID& clsid, const char* progId, Creator creator);
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  HRESULT QueryInterface(const IID& iid, void** out) override;
  // The factory lives as long as its module: counts do not delete it.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override;
  HRESULT LockServer(bool lock) override;

  const CLSID& Clsid() const { return clsid_; }
  const char* ProgId() const { return progId_; }
  // Writes (registering) or removes the class's registry entries; true on success.
  virtual bool UpdateRegistry(bool registering) = 0;

  // The module's factories, in construction order.
  static ClassFactory* First() { return first_; }
  ClassFactory* Next() const { return next_; }

 protected:
  ~ClassFactory() = default;

 private:
  CLSID clsid_;
  const char* progId_;
  Creator creator_;
  ClassFactory* next_ = nullptr;
  static inline ClassFactory* first_ = nullptr;
  static inline ClassFactory* last_ = nullptr;
};

// DllGetClassObject of a module: the factory of the class, as the interface
// asked for. CLASS_E_CLASSNOTAVAILABLE, E_NOINTERFACE, E_POINTER.
HRESULT GetModuleClassObject(const CLSID& clsid, const IID& iid, void** out);
// Every factory of the module updates the registry; false at the first failure.
bool UpdateModuleRegistry(bool registering);

}  // namespace qz::com
