// The archive string form: the length forms of the wide form written, both forms
// read (narrow UTF-8 and GB18030), texts that are not UTF-8 carried through, and
// every cut-off or oversized length refused without reading past the bytes.
#include "apps/shared/archive_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/apps/shared/app_test_support.h"

namespace qz::app {
namespace {

std::vector<uint8_t> Encode(const std::string& text) {
  ArchiveWriter out;
  WriteArchiveString(out, text);
  return out.Data();
}

bool Decode(const std::vector<uint8_t>& bytes, std::string* text, size_t* used = nullptr) {
  ArchiveReader in(bytes);
  const bool ok = ReadArchiveString(in, text);
  if (used != nullptr) *used = in.Position();
  return ok;
}

TEST(ArchiveString, WideFormWritesTheShortestLengthForm) {
  struct Case {
    size_t length;
    const char* header;  // everything before the code units
  } cases[] = {
      {0, "ff feff 00"},
      {1, "ff feff 01"},
      {254, "ff feff fe"},
      {255, "ff feff ff ff00"},  // 255 characters take the long form
      {0xFFFD, "ff feff ff fdff"},
      {0xFFFE, "ff feff ff ffff feff0000"},
      {0x12345, "ff feff ff ffff 45230100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<uint8_t> header = qzt::Hex(c.header);
    const std::vector<uint8_t> bytes = Encode(std::string(c.length, 'a'));
    ASSERT_EQ(bytes.size(), header.size() + 2 * c.length);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + header.size()), header);
    if (c.length > 0) {
      EXPECT_EQ(bytes[header.size()], 'a');
      EXPECT_EQ(bytes[header.size() + 1], 0);
    }
    std::string back;
    ASSERT_TRUE(Decode(bytes, &back));
    EXPECT_EQ(back, std::string(c.length, 'a'));
  }
}

TEST(ArchiveString, TextsComeBackAsWritten) {
  const std::string cases[] = {
      "",
      "/home/user/Documents",
      "\xE5\x9B\xBE\xE7\x89\x87",          // 图片: one UTF-16 unit each
      "cam \xF0\x9F\x93\xB7",              // outside the basic plane: a surrogate pair
      std::string("raw\xFF\xFE\x80name"),  // a folder name that is not UTF-8
      std::string("a\0b", 3),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::string back = "untouched";
    ASSERT_TRUE(Decode(Encode(text), &back));
    EXPECT_EQ(back, text);
  }
  // The pair is written as two code units.
  EXPECT_EQ(Encode("\xF0\x9F\x93\xB7"), qzt::Hex("ff feff 02 3dd8 f7dc"));
}

TEST(ArchiveString, EveryLengthFormIsRead) {
  struct Case {
    const char* bytes;
    std::string text;
  } cases[] = {
      // Narrow form: UTF-8, and GB18030 when the bytes are not UTF-8.
      {"03 626d70", "bmp"},
      {"06 e59bbee78987", "\xE5\x9B\xBE\xE7\x89\x87"},
      {"04 d6d0cec4", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文 in GB18030
      {"ff 0300 616263", "abc"},
      {"ff ffff 03000000 616263", "abc"},
      {"ff ffff ffffffff 0300000000000000 616263", "abc"},
      // Wide form with each length form.
      {"ff feff 02 6100 6200", "ab"},
      {"ff feff ff 0200 6100 6200", "ab"},
      {"ff feff ff ffff 02000000 6100 6200", "ab"},
      {"ff feff ff ffff ffffffff 0200000000000000 6100 6200", "ab"},
      // An unpaired surrogate that no save writes becomes U+FFFD.
      {"ff feff 01 00d8", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::vector<uint8_t> bytes = qzt::Hex(c.bytes);
    std::string text;
    size_t used = 0;
    ASSERT_TRUE(Decode(bytes, &text, &used));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(used, bytes.size());
  }
}

TEST(ArchiveString, LengthsBeyondTheCapOrTheBytesLeftAreRefused) {
  const char* cases[] = {
      "05 6162",                                   // 5 bytes announced, 2 there
      "ff feff 03 6100 6200",                      // 3 units announced, 2 there
      "ff ffff 01001000",                          // 0x100001 bytes: above the cap
      "ff feff ff ffff f0ffffff",                  // a damaged 32-bit length
      "ff ffff ffffffff 0000000001000000",         // 2^32 bytes
      "ff feff ff ffff ffffffff ffffffffffffffff",  // the largest 64-bit length
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    std::string text = "untouched";
    size_t used = 1;
    EXPECT_FALSE(Decode(qzt::Hex(c), &text, &used));
    EXPECT_EQ(text, "untouched");
  }
}

TEST(ArchiveString, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
  const std::string texts[] = {"", "bmp", std::string(255, 'x'), std::string(0x10000, 'y'), "\xE5\x9B\xBE"};
  std::vector<std::vector<uint8_t>> encodings;
  for (const std::string& t : texts) encodings.push_back(Encode(t));
  encodings.push_back(qzt::Hex("ff 0300 616263"));
  encodings.push_back(qzt::Hex("ff feff ff ffff ffffffff 0200000000000000 6100 6200"));
  for (const std::vector<uint8_t>& full : encodings) {
    // Every offset of the length forms and the last code units; the long texts'
    // middles add nothing but time.
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < full.size(); ++cut) {
      if (cut < 600 || cut + 64 >= full.size()) cuts.push_back(cut);
    }
    for (size_t cut : cuts) {
      // An exact-size heap copy: a read past the cut is caught by the address sanitizer.
      std::unique_ptr<uint8_t[]> prefix(new uint8_t[cut > 0 ? cut : 1]);
      std::copy(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut), prefix.get());
      ArchiveReader in(prefix.get(), cut);
      std::string text = "untouched";
      ASSERT_FALSE(in.String(&text)) << "cut at " << cut << " of " << full.size();
      EXPECT_EQ(text, "untouched");
      EXPECT_EQ(in.Position(), 0u);  // a refused text consumes nothing
    }
  }
}

}  // namespace
}  // namespace qz::app
