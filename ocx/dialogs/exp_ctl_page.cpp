#include "ocx/dialogs/exp_ctl_page.h"

#include "ocx/dialogs/config_page_geometry.h"
#include "platform/dialog/dialog_template.h"

using namespace qz::dialog;

namespace {

constexpr DialogTemplate kTemplate{.resourceId = CExpCtlPage::kResourceId, .width = kPageWidth, .height = kPageHeight, .child = true};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace

CExpCtlPage::CExpCtlPage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}

const MessageMap* CExpCtlPage::GetThisMessageMap() {
  static const MessageMapEntry kEntries[] = {MessageMapEntry::End()};
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CExpCtlPage::GetMessageMap() const { return GetThisMessageMap(); }
