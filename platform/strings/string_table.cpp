#include "platform/strings/string_table.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace qz::strings {
namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<uint32_t, StringEntry> entries;
  std::optional<Language> chosen;
};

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
  return r.chosen ? *r.chosen : LanguageFromSetting();
}

void SetLanguage(Language language) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.chosen = language;
}

void ResetLanguage() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.chosen.reset();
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

bool RegisterStrings(const StringEntry* table, size_t count) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (size_t i = 0; i < count; ++i) r.entries[table[i].id] = table[i];
  return true;
}

}  // namespace qz::strings
