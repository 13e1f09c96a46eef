/*
 * Binds the control's CLSID and ProgID to CQZCamCtrl::Create for the class factory, and writes or
 * removes the control class's registry entries. Registration fills one ServerClass record from the
 * string table, the module path, the factory's constants and the type library's identity and
 * version, then hands it to RegisterServerClass.
 */
#include "ocx/qzcam_ctrl_factory.h"

#include "ocx/qzcam_ctrl.h"
#include "ocx/qzcam_ocx_app.h"
#include "ocx/qzcam_ocx_strings.h"
#include "ocx/qzcam_ocx_typelib.h"
#include "platform/com/guids.h"
#include "platform/com/registration.h"
#include "platform/registry/registry_hive.h"
#include "platform/strings/string_table.h"

using namespace qz::com;

CQZCamCtrlFactory::CQZCamCtrlFactory() : ClassFactory(CLSID_QZCamCtrl, "QZCAMOCX.QZCamCtrl.1", &CQZCamCtrl::Create) {}

bool CQZCamCtrlFactory::UpdateRegistry(bool registering) {
  // Unregistering needs only the CLSID and ProgID. It succeeds only when the registry call reports
  // ERROR_SUCCESS.
  if (!registering) return UnregisterServerClass(Clsid(), ProgId()) == qz::registry::ERROR_SUCCESS;
  ServerClass cls{};
  cls.clsid = Clsid();
  cls.progId = ProgId();
  cls.typeName = qz::strings::LoadString(qzocx::IDS_QZCAMOCX);
  cls.modulePath = TheApp().ModulePath();
  cls.threadingModel = "Apartment";
  cls.control = true;
  cls.toolboxBitmap = qzocx::kToolboxBitmap;
  cls.miscStatus = qzocx::kControlMiscStatus;
  cls.libid = qzocx::kQZCamOCXLib.libid;
  cls.majorVersion = qzocx::kQZCamOCXLib.majorVersion;
  cls.minorVersion = qzocx::kQZCamOCXLib.minorVersion;
  // An empty module path means the app never found its binary, so nothing is written rather than a
  // class that points at no file.
  if (cls.modulePath.empty()) return false;
  return RegisterServerClass(cls) == qz::registry::ERROR_SUCCESS;
}
