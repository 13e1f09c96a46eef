/*
 * Turns the QZCAM_SIM value, or the file its '@' prefix names, into checked camera entries.
 * LoadSimSetting gets the text and SplitEntries breaks it at line ends and ';'. ParseSimSetting
 * splits each entry at ':' into four fields and checks the kind, the sensor (through
 * SensorTypeFromName), the model, FPGA design and driver fit, and that each serial is unique. Any
 * failure returns -6 with a message and leaves the output empty.
 */
#include "sim/sim_setting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/file/regular_file.h"
#include "sensors/sensor_factory.h"
#include "sim/usb/fpga_designs.h"

namespace qzsim {
namespace {

constexpr size_t kMaxSerialChars = 31;
constexpr size_t kMaxSettingBytes = 64 * 1024;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A decimal number of at most 6 digits; -1 otherwise.
int ParseSmallNumber(std::string_view s) {
  // Refusing more than six digits before the loop keeps value at or below 999999, so the int
  // cannot overflow. An empty string gives -1, not 0.
  if (s.empty() || s.size() > 6) return -1;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool ValidModel(SimCameraKind kind, int model) {
  // A -1 from ParseSmallNumber falls in none of these ranges, so a model that is not a number is
  // refused here.
  if (kind == SimCameraKind::kGige) return model >= 200 && model <= 205;
  return (model >= 1 && model <= 9) || (model >= 100 && model <= 111) || (model >= 300 && model <= 306);
}

bool ValidSerial(std::string_view s) {
  if (s.empty() || s.size() > kMaxSerialChars) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

// Splits into entries at ';' and line ends, dropping comments.
std::vector<std::string_view> SplitEntries(std::string_view text) {
  std::vector<std::string_view> entries;
  size_t pos = 0;
  // Using "<=" lets the loop also visit the text after the last line end. There eol equals size,
  // and pos becomes size + 1, which ends the loop. For "a\r\nb", '\r' and '\n' each end a line,
  // giving "a", "" and "b".
  while (pos <= text.size()) {
    size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    // Cutting at '#' before splitting at ';' means a ';' inside a comment starts no entry.
    line = line.substr(0, line.find('#'));
    for (size_t start = 0;;) {
      const size_t semi = line.find(';', start);
      entries.push_back(line.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
    pos = eol + 1;
  }
  return entries;
}

// Reads a setting file: a regular file of at most kMaxSettingBytes. Anything else
// is refused with the reason, before a byte is read: a device such as /dev/zero
// never ends, a FIFO may never be written to, and a folder holds no entries.
int ReadSettingFile(const std::string& path, std::string* text, std::string* error) {
  auto refuse = [&](const std::string& why) {
    if (error) *error = "QZCAM_SIM: \"" + path + "\" " + why;
    return -6;
  };
  int why = 0;
  const int fd = qz::file::OpenRegularFile(path, &why);
  if (fd < 0) {
    if (why == EISDIR || why == qz::file::kNotARegularFile) return refuse(qz::file::RefusalText(why));
    if (error) *error = "QZCAM_SIM: cannot read \"" + path + "\": " + std::strerror(why);
    return -6;
  }
  // One byte more than allowed tells a file that is too large, however it grows.
  std::string content(kMaxSettingBytes + 1, '\0');
  size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
    // A read interrupted by a signal is retried. Any other error closes the descriptor before
    // refusing.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return refuse(std::string("cannot be read: ") + std::strerror(e));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // The buffer holds at most kMaxSettingBytes + 1 bytes, so got exceeds the limit only when the
  // file has more bytes than allowed.
  if (got > kMaxSettingBytes) return refuse("is larger than " + std::to_string(kMaxSettingBytes) + " bytes");
  content.resize(got);
  *text = std::move(content);
  return 0;
}

}  // namespace

SensorTypeCode SensorTypeFromName(std::string_view name) {
  name = Trim(name);
  const int number = ParseSmallNumber(name);
  // All digits takes the numeric path: the code is returned only if FindSensorType knows it, and a
  // number never falls through to name matching.
  if (number >= 0) return FindSensorType(number) ? number : 0;
  const std::string wanted = Upper(name);
  if (wanted.empty()) return 0;
  size_t count = 0;
  const SensorTypeEntry* table = SensorTypeTable(&count);
  for (size_t i = 0; i < count; ++i) {
    // Both sides are upper-cased, so case never matters; the first table entry with the name wins.
    if (Upper(table[i].name) == wanted) return table[i].code;
  }
  // A bare chip name: the first code whose name is the chip name and one letter.
  for (size_t i = 0; i < count; ++i) {
    const std::string candidate = Upper(table[i].name);
    // For example, "imx178" becomes "IMX178" (6 characters). Any 7-character table name that
    // starts with it and ends in a letter matches, and table order decides which one.
    if (candidate.size() == wanted.size() + 1 && candidate.compare(0, wanted.size(), wanted) == 0 &&
        std::isalpha(static_cast<unsigned char>(candidate.back()))) {
      return table[i].code;
    }
  }
  return 0;
}

int ParseSimSetting(std::string_view text, std::vector<SimCameraEntry>* out, std::string* error) {
  if (out == nullptr) return -6;
  out->clear();
  std::vector<SimCameraEntry> entries;
  // Serials need only be unique within a kind: the same serial may appear once as usb and once as
  // gige.
  std::set<std::pair<SimCameraKind, std::string>> serials;
  auto fail = [&](std::string_view entry, const std::string& why) {
    if (error) *error = "QZCAM_SIM entry \"" + std::string(entry) + "\": " + why;
    return -6;
  };
  for (std::string_view raw : SplitEntries(text)) {
    const std::string_view entry = Trim(raw);
    if (entry.empty()) continue;
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Letting i reach entry.size() adds the last field too. "usb:imx178:110:SIM0001" gives four
    // trimmed fields; one more ':' gives five, which is refused.
    for (size_t i = 0; i <= entry.size(); ++i) {
      if (i == entry.size() || entry[i] == ':') {
        fields.push_back(Trim(entry.substr(start, i - start)));
        start = i + 1;
      }
    }
    if (fields.size() != 4) return fail(entry, "expected kind:sensor:model:serial");
    SimCameraEntry e;
    const std::string kind = Upper(fields[0]);
    if (kind == "USB") {
      e.kind = SimCameraKind::kUsb;
    } else if (kind == "GIGE") {
      e.kind = SimCameraKind::kGige;
    } else {
      return fail(entry, "kind must be usb or gige");
    }
    e.sensorType = SensorTypeFromName(fields[1]);
    if (e.sensorType == 0) return fail(entry, "unknown sensor \"" + std::string(fields[1]) + "\"");
    const int model = ParseSmallNumber(fields[2]);
    if (!ValidModel(e.kind, model)) return fail(entry, "no such model code for this kind");
    e.model = model;
    // Only USB entries are checked against the FPGA design table; entries of both kinds are
    // checked against the sensor driver below.
    if (e.kind == SimCameraKind::kUsb && !ModelCarriesSensor(e.model, e.sensorType)) {
      const SensorTypeEntry* sensor = FindSensorType(e.sensorType);
      return fail(entry, "a model " + std::to_string(model) + " camera cannot carry sensor " +
                             (sensor != nullptr ? std::string(sensor->name) + " " : std::string()) + "(code " +
                             std::to_string(e.sensorType) + "): it has no FPGA design for it");
    }
    // A camera whose sensor driver refuses the model would be listed but never open.
    if (!SensorRunsOnModel(e.sensorType, e.model)) {
      const SensorTypeEntry* sensor = FindSensorType(e.sensorType);
      return fail(entry, "a model " + std::to_string(model) + " camera cannot carry sensor " +
                             (sensor != nullptr ? std::string(sensor->name) + " " : std::string()) + "(code " +
                             std::to_string(e.sensorType) + "): its driver does not run on that model");
    }
    if (!ValidSerial(fields[3])) {
      return fail(entry, "serial must be 1 to 31 letters, digits, '-', '_' or '.'");
    }
    e.serial = std::string(fields[3]);
    // A repeated (kind, serial) pair makes insert report no insertion, so the later entry fails
    // and is named.
    if (!serials.insert({e.kind, e.serial}).second) return fail(entry, "serial used twice");
    entries.push_back(std::move(e));
  }
  *out = std::move(entries);
  return 0;
}

int LoadSimSetting(std::vector<SimCameraEntry>* out, std::string* error) {
  if (out == nullptr) return -6;
  out->clear();
  const char* value = std::getenv("QZCAM_SIM");
  if (value == nullptr) return 0;
  std::string_view text(value);
  // fileText is declared out here because text may point into it when ParseSimSetting runs.
  std::string fileText;
  if (!text.empty() && text.front() == '@') {
    const std::string path(Trim(text.substr(1)));
    const int status = ReadSettingFile(path, &fileText, error);
    if (status != 0) return status;
    text = fileText;
  }
  return ParseSimSetting(text, out, error);
}

}  // namespace qzsim
