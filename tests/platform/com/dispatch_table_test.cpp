// Name lookup and call checks that dispatch objects build on their type tables.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/dispatch.h"

namespace {

using namespace qz::com;

// Flags combine the base type with VT_BYREF, so both GetSize parameters are expected by reference.
constexpr ParamDesc kSizeParams[] = {{"pWidth", VT_I4 | VT_BYREF}, {"pHeight", VT_I4 | VT_BYREF}};
constexpr ParamDesc kShowParams[] = {{"BufferAddr", VT_I8}, {"bpp", VT_I4}};
constexpr ParamDesc kNameParams[] = {{"pName", VT_BSTR}};
// Each entry gives a member's DISPID, name, result type and parameters. DISPIDs need not be in
// order and may be negative.
constexpr FuncDesc kFuncs[] = {
    {-552, "AboutBox", VT_EMPTY, {}},
    {1, "Play", VT_EMPTY, {}},
    {11, "GetSize", VT_I4, kSizeParams},
    {15, "Show", VT_I4, kShowParams},
    {8, "OpenByName", VT_BOOL, kNameParams},
};
constexpr TypeInfo kType{MakeGuid("6b03a7d4-115f-48e5-b9c8-b07cd68c8192"), "_DTest", kFuncs, false};

TEST(DispatchTable, NamesResolveWithoutRegardToCase) {
  // The first name is looked up among members and the rest among that member's parameters.
  const char16_t* names[] = {u"getsize", u"PHEIGHT", u"pWidth"};
  DISPID ids[3] = {};
  ASSERT_EQ(TableGetIDsOfNames(kType, names, 3, ids), S_OK);
  EXPECT_EQ(ids[0], 11);
  // A parameter's id is its position in the declaration: pHeight is second, so 1.
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);
  const char16_t* about[] = {u"AboutBox"};
  ASSERT_EQ(TableGetIDsOfNames(kType, about, 1, ids), S_OK);
  EXPECT_EQ(ids[0], -552);
}

TEST(DispatchTable, BadNameLookupsGiveTheirCodes) {
  // Prefilled with 7, so a DISPID_UNKNOWN read back proves the slot was written.
  DISPID ids[2] = {7, 7};
  const char16_t* unknown[] = {u"Missing", u"pWidth"};
  EXPECT_EQ(TableGetIDsOfNames(kType, unknown, 2, ids), DISP_E_UNKNOWNNAME);
  // When the member is unknown, every slot is marked unknown, the parameter slots included.
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  const char16_t* badParam[] = {u"GetSize", u"pDepth"};
  EXPECT_EQ(TableGetIDsOfNames(kType, badParam, 2, ids), DISP_E_UNKNOWNNAME);
  // The member still resolves when only one of its parameter names is unknown.
  EXPECT_EQ(ids[0], 11);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  const char16_t* prefix[] = {u"GetSiz"};
  // Matching is on the whole name, so a prefix is not found.
  EXPECT_EQ(TableGetIDsOfNames(kType, prefix, 1, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(TableGetIDsOfNames(kType, nullptr, 1, ids), E_POINTER);
  EXPECT_EQ(TableGetIDsOfNames(kType, unknown, 1, nullptr), E_POINTER);
  const char16_t* nullName[] = {nullptr};
  EXPECT_EQ(TableGetIDsOfNames(kType, nullName, 1, ids), E_POINTER);
  // A count of zero is refused with its own code rather than treated as an empty success.
  EXPECT_EQ(TableGetIDsOfNames(kType, unknown, 0, ids), E_INVALIDARG);
}

TEST(DispatchTable, CallsAreCheckedBeforeAnyMemberRuns) {
  int32_t w = 0;
  // A value that needs more than 32 bits, for the VT_I8 BufferAddr parameter.
  int64_t address = 0x7fff12345678;
  struct Case {
    const char* what;
    DISPID id;
    uint16_t flags;
    std::vector<Variant> args;  // last argument first
    bool nullParams;
    bool named;
    HRESULT expected;
    uint32_t argErr;
  } cases[] = {
      {"good call", 15, DISPATCH_METHOD, {Variant::I4(32), Variant::I8(address)}, false, false, S_OK, 99},
      {"method and get", 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, false, false, S_OK, 99},
      {"by reference", 11, DISPATCH_METHOD, {Variant::RefI4(&w), Variant::RefI4(nullptr)}, false, false, S_OK, 99},
      {"unknown member", 99, DISPATCH_METHOD, {}, false, false, DISP_E_MEMBERNOTFOUND, 99},
      {"not a method call", 1, DISPATCH_PROPERTYGET, {}, false, false, DISP_E_MEMBERNOTFOUND, 99},
      {"no params", 1, DISPATCH_METHOD, {}, true, false, E_POINTER, 99},
      {"too few", 15, DISPATCH_METHOD, {Variant::I4(32)}, false, false, DISP_E_BADPARAMCOUNT, 99},
      {"too many", 1, DISPATCH_METHOD, {Variant::I4(1)}, false, false, DISP_E_BADPARAMCOUNT, 99},
      {"named", 1, DISPATCH_METHOD, {}, false, true, DISP_E_NONAMEDARGS, 99},
      // An address in a 32-bit integer is refused, not widened.
      {"address as I4", 15, DISPATCH_METHOD, {Variant::I4(32), Variant::I4(0x12345678)}, false, false,
       DISP_E_TYPEMISMATCH, 1},
      {"depth as I8", 15, DISPATCH_METHOD, {Variant::I8(32), Variant::I8(address)}, false, false,
       DISP_E_TYPEMISMATCH, 0},
      {"by value for by reference", 11, DISPATCH_METHOD, {Variant::I4(0), Variant::RefI4(&w)}, false, false,
       DISP_E_TYPEMISMATCH, 0},
      {"text by reference for text", 8, DISPATCH_METHOD, {Variant::RefStr(nullptr)}, false, false,
       DISP_E_TYPEMISMATCH, 0},
      {"empty for text", 8, DISPATCH_METHOD, {Variant()}, false, false, DISP_E_TYPEMISMATCH, 0},
  };
  // argErr stays at 99 except on a type mismatch, where it gives the failing index in the reversed
  // args array. For example, "address as I4" has BufferAddr at args[1], so 1.
  for (Case& c : cases) {
    DispParams params{c.args.data(), static_cast<uint32_t>(c.args.size())};
    // Declared outside the branch so it outlives the call that reads params.
    const DISPID named[] = {0};
    if (c.named) {
      params.namedArgs = named;
      params.namedCount = 1;
    }
    // Starting at a real entry shows that a failed check clears func to null.
    const FuncDesc* func = &kFuncs[0];
    uint32_t argErr = 99;
    // A PROPERTYGET alone is refused, and a null by-reference pointer passes the type check. No
    // conversion is made, so an I4 for an I8, a value for a reference, or an empty or by-reference
    // value for text all fail.
    EXPECT_EQ(TableCheckInvoke(kType, c.id, c.flags, c.nullParams ? nullptr : &params, &func, &argErr), c.expected)
        << c.what;
    EXPECT_EQ(argErr, c.argErr) << c.what;
    EXPECT_EQ(func != nullptr, c.expected == S_OK) << c.what;
  }
  // Arguments come in declaration order through Arg.
  std::vector<Variant> args = {Variant::I4(24), Variant::I8(address)};
  DispParams params{args.data(), 2};
  // Arg counts in declaration order, so index 0 reads the last array element: args[1], the I8.
  EXPECT_EQ(Arg(params, 0).GetI8(), address);
  EXPECT_EQ(Arg(params, 1).GetI4(), 24);
  // A count without arguments.
  DispParams broken{nullptr, 2};
  const FuncDesc* func = nullptr;
  // A non-zero count with a null array is refused. argErr may be null.
  EXPECT_EQ(TableCheckInvoke(kType, 15, DISPATCH_METHOD, &broken, &func, nullptr), E_POINTER);
}

}  // namespace
