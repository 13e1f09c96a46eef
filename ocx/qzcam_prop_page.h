#pragma once
// The control's property page (dialog resource 200, caption string 200): a page
// with one static text and no data to exchange, and the factory of its class.
#include "platform/com/class_factory.h"
#include "platform/com/control_interfaces.h"
#include "platform/com/module_lock.h"

class CQZCamPropPage final : public qz::com::IPropertyPage, private qz::com::RefCounted {
 public:
  static constexpr uint32_t IDD = 200;
  // The page's dialog in dialog units.
  static constexpr int32_t kWidth = 250;
  static constexpr int32_t kHeight = 62;

  static qz::com::HRESULT Create(qz::com::IUnknown** out);

  qz::com::HRESULT QueryInterface(const qz::com::IID& iid, void** out) override;
  uint32_t AddRef() override { return AddRefImpl(); }
  uint32_t Release() override { return ReleaseImpl(); }
  qz::com::HRESULT GetPageInfo(qz::com::PropPageInfo* info) override;
  qz::com::HRESULT IsPageDirty() override { return qz::com::S_FALSE; }
  qz::com::HRESULT Apply() override { return qz::com::S_OK; }

 private:
  CQZCamPropPage() = default;
  ~CQZCamPropPage() override = default;
};

class CQZCamPropPageFactory final : public qz::com::ClassFactory {
 public:
  CQZCamPropPageFactory();
  // Registers the page class with name string 2 (and its ProgID); unregistering
  // removes both.
  bool UpdateRegistry(bool registering) override;
};
