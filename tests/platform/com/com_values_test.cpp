// Values of the component layer: GUID text, the UTF-16 text of automation strings.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr_text.h"
#include "platform/com/guid.h"
#include "platform/com/guids.h"

namespace {

using namespace qz::com;

// ParseGuid accepts the dashed form with or without braces and in either letter case. Each bad
// entry breaks one rule: it is empty, lacks the closing brace, has a short last group, holds a
// non-hex digit, uses a wrong separator, or uses parentheses.
TEST(Guid, TextRoundTripsAndOnlyTheExactFormParses) {
  // Being constexpr lets the static_assert check, at compile time, how MakeGuid fills Data1,
  // Data2, Data3 and the Data4 bytes.
  constexpr GUID g = MakeGuid("449f9e84-62b4-4347-9d42-5e23859dc5bb");
  static_assert(g.Data1 == 0x449f9e84u && g.Data2 == 0x62b4 && g.Data3 == 0x4347 && g.Data4[0] == 0x9d &&
                g.Data4[7] == 0xbb);
  // GuidToString always writes the braced uppercase form, so lowercase input does not come back as
  // written.
  EXPECT_EQ(GuidToString(g), "{449F9E84-62B4-4347-9D42-5E23859DC5BB}");
  EXPECT_EQ(ParseGuid("{449F9E84-62B4-4347-9D42-5E23859DC5BB}"), g);
  EXPECT_EQ(ParseGuid("449f9e84-62b4-4347-9d42-5e23859dc5bb"), g);
  for (const char* bad : {"", "{449F9E84-62B4-4347-9D42-5E23859DC5BB", "449F9E84-62B4-4347-9D42-5E23859DC5B",
                          "{449F9E84-62B4-4347-9D42-5E23859DC5BG}", "{449F9E84+62B4-4347-9D42-5E23859DC5BB}",
                          "(449F9E84-62B4-4347-9D42-5E23859DC5BB)"}) {
    EXPECT_FALSE(ParseGuid(bad).has_value()) << bad;
  }
}

TEST(Guid, OurIdsAreAllDifferent) {
  const GUID ids[] = {IID_IUnknown,      IID_IClassFactory,  IID_IDispatch,       IID_IControlWindow,
                      IID_ISpecifyPropertyPages, IID_IPropertyPage, CLSID_QZCamCtrl, CLSID_QZCamPropPage,
                      LIBID_QZCamOCXLib, DIID__DQZCamOCX,    DIID__DQZCamOCXEvents};
  // Each pair is compared once because j starts past i, so the eleven ids make 55 checks. The
  // streamed indices name any pair that collides.
  for (size_t i = 0; i < std::size(ids); ++i) {
    for (size_t j = i + 1; j < std::size(ids); ++j) EXPECT_FALSE(ids[i] == ids[j]) << i << " " << j;
  }
}

TEST(BstrText, ConvertsExactlyOrRefuses) {
  struct Case {
    std::u16string wide;
    std::string narrow;
  } exact[] = {
      {u"", ""},
      {u"/tmp/a", "/tmp/a"},
      {u"\u4E2D\u6587 \u00E9", "\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
  };
  // Each exact case must convert both ways to its other column, so the pair round-trips.
  for (const Case& c : exact) {
    std::string narrow;
    std::u16string wide;
    ASSERT_TRUE(Utf16ToUtf8(c.wide, &narrow));
    EXPECT_EQ(narrow, c.narrow);
    ASSERT_TRUE(Utf8ToUtf16(c.narrow, &wide));
    EXPECT_EQ(wide, c.wide);
  }
  // Unpaired surrogates and an embedded NUL must fail. A failed call must leave the output as it
  // was, which the "kept" preset reveals.
  const std::u16string badWide[] = {std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
                                    std::u16string(u"a") + char16_t(0xD83D) + u"b",
                                    std::u16string(u"a\0b", 3)};
  for (const auto& w : badWide) {
    std::string out = "kept";
    EXPECT_FALSE(Utf16ToUtf8(w, &out));
    EXPECT_EQ(out, "kept");
  }
  // Malformed UTF-8 and an embedded NUL must fail the same way, leaving the output untouched.
  const std::string badNarrow[] = {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8",
                                   "\x80", std::string("a\0b", 3), "\xFF"};
  for (const auto& n : badNarrow) {
    std::u16string out = u"kept";
    EXPECT_FALSE(Utf8ToUtf16(n, &out));
    EXPECT_EQ(out, u"kept");
  }
}

}  // namespace
