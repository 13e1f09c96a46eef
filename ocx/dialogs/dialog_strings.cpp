/*
 * Loads one of the control's own strings by shifting its id into the shared registry.
 */
#include "ocx/dialogs/dialog_strings.h"

#include "platform/strings/string_table.h"

std::string LoadOcxString(uint32_t id) { return qz::strings::LoadString(OcxString(id)); }
