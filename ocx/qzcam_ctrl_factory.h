#pragma once
// The control's class factory: ProgID "QZCAMOCX.QZCamCtrl.1", and the control
// class's registry entries.
#include "platform/com/class_factory.h"

namespace qzocx {
// OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
// OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE
constexpr uint32_t kControlMiscStatus = 0x20191;
constexpr int kToolboxBitmap = 1;
}  // namespace qzocx

class CQZCamCtrlFactory final : public qz::com::ClassFactory {
 public:
  CQZCamCtrlFactory();
  // Registering writes the control class with its ProgID, type name string 1,
  // toolbox bitmap 1, apartment threading, miscellaneous status 0x20191 and the
  // type library 1.0; unregistering removes the class.
  bool UpdateRegistry(bool registering) override;
};
