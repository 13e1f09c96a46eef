/*
 * Constructs the page, passing its parent, title and template to CBasePage.
 */
#include "ocx/dialogs/awb_setting_page.h"

CAWBSettingPage::CAWBSettingPage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}
