#include "ocx/dialogs/cross_line_page.h"

#include "ocx/dialogs/config_page_geometry.h"
#include "platform/dialog/dialog_template.h"

using namespace qz::dialog;

namespace {

constexpr DialogTemplate kTemplate{.resourceId = CCrossLinePage::kResourceId, .width = kPageWidth, .height = kPageHeight, .child = true};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace

CCrossLinePage::CCrossLinePage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}

const MessageMap* CCrossLinePage::GetThisMessageMap() {
  static const MessageMapEntry kEntries[] = {MessageMapEntry::End()};
  static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CCrossLinePage::GetMessageMap() const { return GetThisMessageMap(); }
