#include "platform/strings/string_table.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <unistd.h>

namespace qz::strings {
namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<uint32_t, StringEntry> entries;
  std::optional<Language> chosen;
};

// A module of this process that links its own copy of this table (a library
// loaded by a program) follows the language the program chose: the choice is
// published in the environment, tagged with the process id so that child
// processes, which inherit the environment, keep to their own settings.
constexpr const char* kChosenVariable = "QZCAM_LANGUAGE_CHOSEN";

// The process id as this program image first saw it (a forked child shares its
// parent's memory, and so its choice, until it runs another program).
long OwnPid() {
  static const long pid = static_cast<long>(::getpid());
  return pid;
}

std::string ChosenTag(Language language) {
  return std::string(language == Language::English ? "en:" : "zh:") + std::to_string(OwnPid());
}

std::optional<Language> PublishedChoice() {
  const char* v = std::getenv(kChosenVariable);
  if (v == nullptr) return std::nullopt;
  Language language;
  if (std::strncmp(v, "en:", 3) == 0) {
    language = Language::English;
  } else if (std::strncmp(v, "zh:", 3) == 0) {
    language = Language::SimplifiedChinese;
  } else {
    return std::nullopt;
  }
  char* end = nullptr;
  const long pid = std::strtol(v + 3, &end, 10);
  if (end == v + 3 || *end != '\0' || pid != OwnPid()) return std::nullopt;
  return language;
}

Registry& TheRegistry() {
  static Registry r;
  return r;
}

Language LanguageFromSetting() {
  const char* v = std::getenv("QZCAM_LANGUAGE");
  if (v != nullptr && (std::strcmp(v, "zh") == 0 || std::strcmp(v, "0") == 0 ||
                       std::strcmp(v, "zh_CN") == 0)) {
    return Language::SimplifiedChinese;
  }
  return Language::English;
}

}  // namespace

Language CurrentLanguage() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.chosen) return *r.chosen;
  return PublishedChoice().value_or(LanguageFromSetting());
}

void SetLanguage(Language language) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.chosen = language;
  if (PublishedChoice() != language) ::setenv(kChosenVariable, ChosenTag(language).c_str(), 1);
}

void ResetLanguage() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.chosen.reset();
  if (std::getenv(kChosenVariable) != nullptr) ::unsetenv(kChosenVariable);
}

std::string LoadString(uint32_t id) { return LoadString(id, CurrentLanguage()); }

std::string LoadString(uint32_t id, Language language) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.entries.find(id);
  if (it == r.entries.end()) return {};
  const char* text = language == Language::English ? it->second.english : it->second.chinese;
  if (text == nullptr) text = it->second.english;
  return text ? text : "";
}

bool HasString(uint32_t id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.entries.count(id) != 0;
}

std::string FormatString(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char next = pattern[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (next >= '1' && next <= '9') {
        const size_t index = static_cast<size_t>(next - '1');
        if (index < values.size()) out += values.begin()[index];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

bool RegisterStrings(const StringEntry* table, size_t count) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (size_t i = 0; i < count; ++i) r.entries[table[i].id] = table[i];
  return true;
}

}  // namespace qz::strings
