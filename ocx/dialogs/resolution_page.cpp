/*
 * Builds the Resolution page, forwarding its title and template ids to CBasePage.
 */
#include "ocx/dialogs/resolution_page.h"

CResolutionPage::CResolutionPage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}
