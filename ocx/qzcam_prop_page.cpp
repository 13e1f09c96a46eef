/*
 * Creates the control's property page and registers the page's class. The page has no data of its
 * own: it reports caption string 200, a size of 250 by 62 dialog units and dialog 200, is never
 * dirty, and Apply does nothing. Its factory registers it like the control, but without the
 * control, toolbox or type library entries.
 */
#include "ocx/qzcam_prop_page.h"

#include <new>

#include "ocx/qzcam_ocx_app.h"
#include "ocx/qzcam_ocx_strings.h"
#include "platform/com/guids.h"
#include "platform/com/registration.h"
#include "platform/registry/registry_hive.h"
#include "platform/strings/string_table.h"

using namespace qz::com;

// Allocation does not throw. On failure *out is set to null and E_OUTOFMEMORY is returned.
HRESULT CQZCamPropPage::Create(IUnknown** out) {
  if (out == nullptr) return E_POINTER;
  auto* page = new (std::nothrow) CQZCamPropPage();
  *out = page;
  return page != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Only IUnknown and IPropertyPage are answered, both with the same pointer, and each success adds
// one reference.
HRESULT CQZCamPropPage::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPropertyPage) {
    *out = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT CQZCamPropPage::GetPageInfo(PropPageInfo* info) {
  if (info == nullptr) return E_POINTER;
  // The caption is loaded from the string table on every call, so it follows the strings
  // registered by the module.
  info->title = qz::strings::LoadString(qzocx::IDS_QZCAMOCX_PPG_CAPTION);
  info->width = kWidth;
  info->height = kHeight;
  info->dialogId = IDD;
  return S_OK;
}

CQZCamPropPageFactory::CQZCamPropPageFactory()
    : ClassFactory(CLSID_QZCamPropPage, "QZCAMOCX.QZCamPropPage.1", &CQZCamPropPage::Create) {}

bool CQZCamPropPageFactory::UpdateRegistry(bool registering) {
  if (!registering) return UnregisterServerClass(Clsid(), ProgId()) == qz::registry::ERROR_SUCCESS;
  ServerClass cls{};
  cls.clsid = Clsid();
  cls.progId = ProgId();
  cls.typeName = qz::strings::LoadString(qzocx::IDS_QZCAMOCX_PPG);
  cls.modulePath = TheApp().ModulePath();
  cls.threadingModel = "Apartment";
  // An empty module path writes nothing, just as in the control's factory.
  if (cls.modulePath.empty()) return false;
  return RegisterServerClass(cls) == qz::registry::ERROR_SUCCESS;
}
