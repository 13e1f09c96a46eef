/*
 * Builds the text and by-reference variants; a reference form sets VT_BYREF on its base type, so
 * only the matching getter returns its pointer.
 */
#include "platform/com/variant.h"

#include <utility>

namespace qz::com {

Variant Variant::Str(std::u16string text) {
  Variant v;
  v.vt_ = VT_BSTR;
  v.text_ = std::move(text);
  return v;
}

Variant Variant::RefI4(int32_t* target) {
  Variant v;
  v.vt_ = VT_I4 | VT_BYREF;
  v.ref_ = target;
  return v;
}

Variant Variant::RefI8(int64_t* target) {
  Variant v;
  v.vt_ = VT_I8 | VT_BYREF;
  v.ref_ = target;
  return v;
}

Variant Variant::RefStr(std::u16string* target) {
  Variant v;
  v.vt_ = VT_BSTR | VT_BYREF;
  v.ref_ = target;
  return v;
}

}  // namespace qz::com
