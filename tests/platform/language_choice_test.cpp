// The language a program chose reaches the other modules of its process that
// hold their own string table (they read it from the environment), but not a
// program started from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/strings/string_table.h"

namespace qz::strings {
namespace {

constexpr const char* kChosen = "QZCAM_LANGUAGE_CHOSEN";

class LanguageChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("QZCAM_LANGUAGE");
    ResetLanguage();
  }
  void TearDown() override { ResetLanguage(); }
  static std::string Tag(const char* language, long pid) { return std::string(language) + ":" + std::to_string(pid); }
};

TEST_F(LanguageChoiceTest, ChoiceIsPublishedAndForgotten) {
  SetLanguage(Language::SimplifiedChinese);
  ASSERT_NE(std::getenv(kChosen), nullptr);
  EXPECT_EQ(std::string(std::getenv(kChosen)), Tag("zh", ::getpid()));
  SetLanguage(Language::English);
  EXPECT_EQ(std::string(std::getenv(kChosen)), Tag("en", ::getpid()));
  ResetLanguage();
  EXPECT_EQ(std::getenv(kChosen), nullptr);
  EXPECT_EQ(CurrentLanguage(), Language::English);
}

TEST_F(LanguageChoiceTest, OnlyThisProcessFollowsAPublishedChoice) {
  struct Case {
    std::string published;
    Language expected;
  } cases[] = {
      {Tag("zh", ::getpid()), Language::SimplifiedChinese},  // chosen by another module of this process
      {Tag("en", ::getpid()), Language::English},
      {Tag("zh", ::getpid() + 1), Language::English},  // inherited from the program that started this one
      {"zh:", Language::English},
      {"zh:" + std::to_string(::getpid()) + "x", Language::English},
      {"fr:" + std::to_string(::getpid()), Language::English},
  };
  for (const Case& c : cases) {
    ::setenv(kChosen, c.published.c_str(), 1);
    EXPECT_EQ(CurrentLanguage(), c.expected) << c.published;
  }
  // This module's own choice comes first.
  ::setenv(kChosen, Tag("zh", ::getpid()).c_str(), 1);
  SetLanguage(Language::English);
  EXPECT_EQ(CurrentLanguage(), Language::English);
}

}  // namespace
}  // namespace qz::strings
