#include "ocx/dialogs/awb_setting_page.h"

#include "ocx/dialogs/config_page_geometry.h"
#include "platform/dialog/dialog_template.h"

using namespace qz::dialog;

namespace {

constexpr DialogTemplate kTemplate{.resourceId = CAWBSettingPage::kResourceId, .width = kPageWidth, .height = kPageHeight, .child = true};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace

CAWBSettingPage::CAWBSettingPage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}

const MessageMap* CAWBSettingPage::GetThisMessageMap() {
  static const MessageMapEntry kEntries[] = {MessageMapEntry::End()};
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CAWBSettingPage::GetMessageMap() const { return GetThisMessageMap(); }
