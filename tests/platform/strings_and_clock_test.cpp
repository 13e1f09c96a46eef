/*
 * Registers a two-entry string table with QZ_REGISTER_STRINGS and checks how LoadString picks a
 * language, either from the QZCAM_LANGUAGE setting or from SetLanguage. Also checks how
 * FormatString places numbered values, and how a ManualClock installed by ScopedClock advances on
 * sleeps instead of waiting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/strings/string_table.h"

namespace {

// The second entry has no translation, so in the translated language it must fall back to its
// English text.
constexpr qz::strings::StringEntry kTestStrings[] = {
    {900001, "Resolution", "\xE5\x88\x86\xE8\xBE\xA8\xE7\x8E\x87"},
    {900002, "English only", nullptr},
};
QZ_REGISTER_STRINGS(kTestStrings);

TEST(StringTable, LanguageFromSettingAndExplicitChoice) {
  // ResetLanguage clears any explicit choice left by earlier tests, so the setting decides the
  // language.
  qz::strings::ResetLanguage();
  setenv("QZCAM_LANGUAGE", "zh", 1);
  EXPECT_EQ(qz::strings::CurrentLanguage(), qz::strings::Language::SimplifiedChinese);
  EXPECT_EQ(qz::strings::LoadString(900001), "\xE5\x88\x86\xE8\xBE\xA8\xE7\x8E\x87");
  EXPECT_EQ(qz::strings::LoadString(900002), "English only");  // falls back
  unsetenv("QZCAM_LANGUAGE");
  // With the setting gone, the next lookup is English again, so the setting is read at lookup time
  // while no language is set explicitly.
  EXPECT_EQ(qz::strings::LoadString(900001), "Resolution");
  qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
  // SetLanguage takes effect even with no setting in the environment.
  EXPECT_NE(qz::strings::LoadString(900001), "Resolution");
  qz::strings::ResetLanguage();
  // An unknown id gives an empty string.
  EXPECT_EQ(qz::strings::LoadString(123456789), "");
  EXPECT_FALSE(qz::strings::HasString(123456789));
}

TEST(StringTable, FormatStringPutsValuesWhereTheLanguagePutsThem) {
  struct Case {
    const char* pattern;
    std::vector<std::string> values;
    const char* text;
  } cases[] = {
      {"The file %1 %2.", {"/a/b.ini", "is too large"}, "The file /a/b.ini is too large."},
      {"%2 then %1", {"one", "two"}, "two then one"},  // another language, another order
      {"%1x%2 (%3)", {"640", "480", "f"}, "640x480 (f)"},
      {"100%% of %1", {"x"}, "100% of x"},
      {"%1 and %3", {"a"}, "a and "},                  // a value not given is left out
      {"%1", {"%2 %% 50%"}, "%2 %% 50%"},               // a value is never read as a pattern
      {"ends in %", {}, "ends in %"},
      {"%0 %a", {"x"}, "%0 %a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string text;
    // FormatString takes a braced list, so each value count needs its own call.
    if (c.values.empty()) {
      text = qz::strings::FormatString(c.pattern, {});
    } else if (c.values.size() == 1) {
      text = qz::strings::FormatString(c.pattern, {c.values[0]});
    } else if (c.values.size() == 2) {
      text = qz::strings::FormatString(c.pattern, {c.values[0], c.values[1]});
    } else {
      text = qz::strings::FormatString(c.pattern, {c.values[0], c.values[1], c.values[2]});
    }
    EXPECT_EQ(text, c.text);
  }
}

TEST(Clock, ManualClockRecordsSleepsWithoutWaiting) {
  qz::ManualClock clock;
  qz::ScopedClock scope(clock);
  const uint64_t start = qz::NowMs();
  qz::SleepMs(90'000);  // a 90 s exposure costs nothing here
  // 1500 µs is recorded as 1 ms, not rounded up to 2, so the clock advances 90000 + 1 = 90001 ms.
  qz::SleepUs(1500);
  EXPECT_EQ(qz::NowMs() - start, 90'001u);
  EXPECT_EQ(clock.SleepsMs(), (std::vector<uint64_t>{90'000, 1}));
}

}  // namespace
