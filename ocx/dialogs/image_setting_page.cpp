/*
 * Constructs the page by passing parent, title and template ids to CBasePage; the ids default to
 * kTitleId and kResourceId.
 */
#include "ocx/dialogs/image_setting_page.h"

CImageSettingPage::CImageSettingPage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}
