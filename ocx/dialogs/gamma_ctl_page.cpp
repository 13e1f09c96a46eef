/*
 * Constructs the gamma page by handing its parent, title id and template id to CBasePage.
 */
#include "ocx/dialogs/gamma_ctl_page.h"

CGammaCtlPage::CGammaCtlPage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}
