#pragma once
// The small variant of the dispatch interface: nothing, a 32-bit or 64-bit integer,
// an automation Boolean, UTF-16 text, or a reference to an integer or text that the
// callee may write (an output argument). Addresses travel as 64-bit integers: a
// 32-bit one would cut a 64-bit pointer in half.
#include <cstdint>
#include <string>

#include "platform/com/com_status.h"

namespace qz::com {

enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_I8 = 20,
  VT_BYREF = 0x4000,
};

class Variant {
 public:
  Variant() = default;
  static Variant I4(int32_t value) { return Variant(VT_I4, value); }
  static Variant I8(int64_t value) { return Variant(VT_I8, value); }
  static Variant Bool(bool value) { return Variant(VT_BOOL, value ? VARIANT_TRUE : VARIANT_FALSE); }
  static Variant Str(std::u16string text);
  // By reference: the callee reads and may write *target; null is allowed and
  // means the caller wants no value there.
  static Variant RefI4(int32_t* target);
  static Variant RefI8(int64_t* target);
  static Variant RefStr(std::u16string* target);

  uint16_t Type() const { return vt_; }
  bool IsEmpty() const { return vt_ == VT_EMPTY; }
  // The value of the type the variant holds (0 / empty for another type).
  int32_t GetI4() const { return vt_ == VT_I4 ? static_cast<int32_t>(number_) : 0; }
  int64_t GetI8() const { return vt_ == VT_I8 ? number_ : 0; }
  VARIANT_BOOL GetBool() const { return vt_ == VT_BOOL ? static_cast<VARIANT_BOOL>(number_) : VARIANT_FALSE; }
  const std::u16string& GetStr() const { return text_; }
  int32_t* GetRefI4() const { return vt_ == (VT_I4 | VT_BYREF) ? static_cast<int32_t*>(ref_) : nullptr; }
  int64_t* GetRefI8() const { return vt_ == (VT_I8 | VT_BYREF) ? static_cast<int64_t*>(ref_) : nullptr; }
  std::u16string* GetRefStr() const { return vt_ == (VT_BSTR | VT_BYREF) ? static_cast<std::u16string*>(ref_) : nullptr; }

  void Clear() { *this = Variant(); }

 private:
  Variant(uint16_t vt, int64_t number) : vt_(vt), number_(number) {}
  uint16_t vt_ = VT_EMPTY;
  int64_t number_ = 0;
  void* ref_ = nullptr;
  std::u16string text_;
};

}  // namespace qz::com
