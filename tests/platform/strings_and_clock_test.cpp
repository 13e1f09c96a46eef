#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/strings/string_table.h"

namespace {

constexpr qz::strings::StringEntry kTestStrings[] = {
    {900001, "Resolution", "\xE5\x88\x86\xE8\xBE\xA8\xE7\x8E\x87"},
    {900002, "English only", nullptr},
};
QZ_REGISTER_STRINGS(kTestStrings);

TEST(StringTable, LanguageFromSettingAndExplicitChoice) {
  qz::strings::ResetLanguage();
  setenv("QZCAM_LANGUAGE", "zh", 1);
  EXPECT_EQ(qz::strings::CurrentLanguage(), qz::strings::Language::SimplifiedChinese);
  EXPECT_EQ(qz::strings::LoadString(900001), "\xE5\x88\x86\xE8\xBE\xA8\xE7\x8E\x87");
  EXPECT_EQ(qz::strings::LoadString(900002), "English only");  // falls back
  unsetenv("QZCAM_LANGUAGE");
  EXPECT_EQ(qz::strings::LoadString(900001), "Resolution");
  qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
  EXPECT_NE(qz::strings::LoadString(900001), "Resolution");
  qz::strings::ResetLanguage();
  EXPECT_EQ(qz::strings::LoadString(123456789), "");
  EXPECT_FALSE(qz::strings::HasString(123456789));
}

TEST(Clock, ManualClockRecordsSleepsWithoutWaiting) {
  qz::ManualClock clock;
  qz::ScopedClock scope(clock);
  const uint64_t start = qz::NowMs();
  qz::SleepMs(90'000);  // a 90 s exposure costs nothing here
  qz::SleepUs(1500);
  EXPECT_EQ(qz::NowMs() - start, 90'001u);
  EXPECT_EQ(clock.SleepsMs(), (std::vector<uint64_t>{90'000, 1}));
}

}  // namespace
