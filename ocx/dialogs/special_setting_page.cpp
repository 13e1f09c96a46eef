/*
 * Builds the special settings page by handing its title and template ids to CBasePage.
 */
#include "ocx/dialogs/special_setting_page.h"

CSpecialSettingPage::CSpecialSettingPage(Hwnd parent, uint32_t titleId, uint16_t resourceId)
    : CBasePage(parent, titleId, resourceId) {}
