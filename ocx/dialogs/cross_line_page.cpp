/*
 * Defines the crosshair page's constructor, forwarding its title and template ids to CBasePage.
 */
#include "ocx/dialogs/cross_line_page.h"

CCrossLinePage::CCrossLinePage(Hwnd parent, uint32_t titleId, uint16_t resourceId) : CBasePage(parent, titleId, resourceId) {}
