/*
 * Looks members and parameters up in the static type tables by DISPID or by name. Each lookup is a
 * linear scan that returns the first match, and names compare with only ASCII letter case ignored.
 */
#include "platform/com/type_info.h"

namespace qz::com {

namespace {

// Only A to Z are folded; every other UTF-16 unit, including non-ASCII letters, must match
// exactly.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameName(const char* ascii, std::u16string_view name) {
  size_t i = 0;
  for (; ascii[i] != '\0'; ++i) {
    // Each byte widens through unsigned char, so a byte above 0x7F compares as a code unit from
    // 0x80 to 0xFF.
    if (i >= name.size() || Fold(static_cast<char16_t>(static_cast<unsigned char>(ascii[i]))) != Fold(name[i])) {
      return false;
    }
  }
  // Lengths must agree too: "Name" matches u"NAME" but not u"Names".
  return i == name.size();
}

}  // namespace

const FuncDesc* FindFunc(const TypeInfo& type, DISPID id) {
  for (const FuncDesc& f : type.funcs) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

const FuncDesc* FindFuncByName(const TypeInfo& type, std::u16string_view name) {
  for (const FuncDesc& f : type.funcs) {
    // If two names differ only in case, only the first can be found by name.
    if (SameName(f.name, name)) return &f;
  }
  return nullptr;
}

int FindParamByName(const FuncDesc& func, std::u16string_view name) {
  for (size_t i = 0; i < func.params.size(); ++i) {
    if (SameName(func.params[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qz::com
