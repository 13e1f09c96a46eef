/*
 * Defines the device information page's constructor, forwarding its title and template ids.
 */
#include "ocx/dialogs/dev_info_page.h"

CDevInfoPage::CDevInfoPage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}
