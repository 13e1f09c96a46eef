#include "camera/gige/gige_open_settings.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <strings.h>

#include "platform/debugout/user_notice.h"
#include "platform/file/regular_file.h"
#include "platform/strings/string_table.h"

namespace gige {
namespace {

constexpr uint32_t IDS_NOTICE_SETTINGS_FILE_REFUSED = 61730;

// %1 the file, %2 why.
constexpr qz::strings::StringEntry kNoticeStrings[] = {
    {IDS_NOTICE_SETTINGS_FILE_REFUSED, "The settings file %1 %2; its settings are not used.",
     "设置文件 %1 %2；其中的设置不会生效。"},
};
QZ_REGISTER_STRINGS(kNoticeStrings);

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The leading decimal number of text (after blanks, with an optional sign).
bool LeadingInt(const char* text, long long* out) {
  if (text == nullptr) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  *out = v;
  return true;
}

}  // namespace

int ReadIniInt(const char* path, const char* section, const char* key, int fallback) {
  if (path == nullptr || section == nullptr || key == nullptr) return fallback;
  // The file sits in the working folder, where anything may stand in its name: only
  // a regular file of a settings file's size is read, so a named pipe or a device
  // there never holds up a camera's open. A missing file is the usual case.
  std::string text;
  int why = 0;
  if (!qz::file::ReadRegularFile(path, kIniFileLimit, &text, &why)) {
    if (why != ENOENT) {
      qz::notice::TellUser(qz::strings::FormatString(qz::strings::LoadString(IDS_NOTICE_SETTINGS_FILE_REFUSED),
                                                     {path, qz::notice::FileRefusalText(why)}));
    }
    return fallback;
  }
  std::istringstream in(text);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[') {
      const size_t close = t.find(']');
      inSection = close != std::string::npos && strcasecmp(Trim(t.substr(1, close - 1)).c_str(), section) == 0;
      continue;
    }
    if (!inSection) continue;
    const size_t eq = t.find('=');
    if (eq == std::string::npos || strcasecmp(Trim(t.substr(0, eq)).c_str(), key) != 0) continue;
    long long v = 0;
    if (!LeadingInt(Trim(t.substr(eq + 1)).c_str(), &v)) return fallback;
    return static_cast<int>(v);
  }
  return fallback;
}

uint32_t HeartbeatTimeoutFromSetting(const char* value) {
  long long v = 0;
  if (value == nullptr || *value == '\0' || !LeadingInt(value, &v)) return kDefaultHeartbeatMs;
  const uint32_t ms = static_cast<uint32_t>(v);
  if (ms != 0 && ms < kDefaultHeartbeatMs) return kDefaultHeartbeatMs;
  return ms;
}

}  // namespace gige
