/*
 * Builds the output settings page by handing its title and template ids to CBasePage.
 */
#include "ocx/dialogs/video_out_setting_page.h"

CVideoOutSettingPage::CVideoOutSettingPage(Hwnd parent, uint32_t titleId, uint16_t resourceId)
    : CBasePage(parent, titleId, resourceId) {}
