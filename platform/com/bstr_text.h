#pragma once
// Conversions between the UTF-16 text of automation strings and the UTF-8 text
// the rest of the system uses. Both refuse what they cannot carry over exactly
// (an unpaired surrogate, a malformed or over-long UTF-8 sequence, a NUL inside
// the text) instead of passing on a changed or shortened text.
#include <string>
#include <string_view>

namespace qz::com {

bool Utf16ToUtf8(std::u16string_view text, std::string* out);
bool Utf8ToUtf16(std::string_view text, std::u16string* out);

}  // namespace qz::com
