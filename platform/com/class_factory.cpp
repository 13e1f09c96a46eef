/*
 * Implements the factories of a server module and the two module-wide walks over them. Each
 * factory appends itself to the module's list in its constructor. GetModuleClassObject returns the
 * first factory whose class id matches, and UpdateModuleRegistry calls every factory in list
 * order. CreateInstance turns a creator's single reference into the interface the caller asked
 * for, and LockServer moves the module's use count.
 */
#include "platform/com/class_factory.h"

#include "platform/com/guids.h"
#include "platform/com/module_lock.h"

namespace qz::com {

ClassFactory::ClassFactory(const CLSID& clsid, const char* progId, Creator creator)
    : clsid_(clsid), progId_(progId), creator_(creator) {
  // Static objects of one module are constructed on one thread while it loads.
  if (last_ == nullptr) {
    // The first factory constructed becomes the head of the list.
    first_ = this;
  } else {
    last_->next_ = this;
  }
  last_ = this;
}

HRESULT ClassFactory::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Aggregation is refused before the creator runs, so no object is made.
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IUnknown* object = nullptr;
  const HRESULT made = creator_(&object);
  if (Failed(made)) return made;
  // A creator that reports success but yields no object is treated as out of memory.
  if (object == nullptr) return E_OUTOFMEMORY;
  // If QueryInterface fails, the Release below drops the creator's only reference and the object
  // goes away.
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();  // the caller's reference is the one QueryInterface added
  return hr;
}

HRESULT ClassFactory::LockServer(bool lock) {
  if (lock) {
    // LockServer(true) and LockServer(false) pair up; while the count stays above zero the module
    // reports that it is in use.
    ModuleLock::Lock();
  } else {
    ModuleLock::Unlock();
  }
  return S_OK;
}

HRESULT GetModuleClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (ClassFactory* f = ClassFactory::First(); f != nullptr; f = f->Next()) {
    // With duplicate class ids the earliest constructed factory wins.
    if (f->Clsid() == clsid) return f->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

bool UpdateModuleRegistry(bool registering) {
  for (ClassFactory* f = ClassFactory::First(); f != nullptr; f = f->Next()) {
    // Stops at the first failure; changes already made by earlier factories remain.
    if (!f->UpdateRegistry(registering)) return false;
  }
  return true;
}

}  // namespace qz::com
