/*
 * Constructs the GigE page from its parent, title id and template id.
 */
#include "ocx/dialogs/gige_camera_setting_page.h"

CGigeCameraSettingPage::CGigeCameraSettingPage(Hwnd parent, uint32_t titleId, uint16_t resourceId)
    : CBasePage(parent, titleId, resourceId) {}
