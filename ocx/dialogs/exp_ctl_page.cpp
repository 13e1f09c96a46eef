/*
 * Defines the exposure page's constructor, forwarding its title and template ids to CBasePage.
 */
#include "ocx/dialogs/exp_ctl_page.h"

CExpCtlPage::CExpCtlPage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}
