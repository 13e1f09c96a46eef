/*
 * Holds registry keys in a map ordered by folded path and converts them to and from the text file
 * form. Every lookup goes through Fold, so a path's case and a bad path are settled in one place.
 * FindOrCreate also makes each key above the one asked for. Serialize walks the map in order,
 * escaping key paths with %HH and writing names and texts as quoted strings. Parse reads that form
 * back into a fresh Hive and hands it over only when the whole text fits.
 */
#include "platform/registry/registry_hive.h"

#include <cstdio>

namespace qz::registry {

namespace {

constexpr std::string_view kHeader = "QZRegistry 1";

// Folds ASCII letters only; bytes of UTF-8 sequences (0x80 and above) pass unchanged, so folding
// never changes a name's length.
char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldChar(c);
  return out;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Callers check IsHex first; any other character would be read as an upper-case digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

void AppendHexByte(std::string* out, char prefix, unsigned char c) {
  char buf[4];
  // Four bytes hold the prefix, two hex digits and the terminator. For example, '%' with 0x5D
  // gives "%5D".
  std::snprintf(buf, sizeof buf, "%c%02X", prefix, c);
  out->append(buf);
}

// Key paths are written as they are but for control bytes, ']' and '%', which
// become %HH, so every key line ends at its only ']'.
std::string EscapeKey(std::string_view path) {
  std::string out;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // '%' is escaped too, so a literal "%41" in a path is written "%2541" and is not read back as
    // 'A'.
    if (c < 0x20 || c == 0x7F || c == ']' || c == '%') {
      AppendHexByte(&out, '%', c);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

bool UnescapeKey(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // EscapeKey never writes a raw ']' or a control byte, so seeing one means the line is not of
    // the form.
    if (c == ']' || static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '%') {
      out->push_back(c);
      continue;
    }
    // Two hex digits must follow '%'. A trailing "%4" fails because i + 2 reaches the end.
    if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
    // For example, "%5D" gives 5 * 16 + 13 = 93, which is ']'.
    out->push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
    i += 2;
  }
  return true;
}

// A quoted string: '"' and '\' escaped, control bytes as \xHH.
std::string Quote(std::string_view text) {
  // For example, a"b becomes "a\"b" and a tab becomes "\x09".
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20 || c == 0x7F) {
      out.push_back('\\');
      AppendHexByte(&out, 'x', c);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

// Reads a quoted string at the start of *text and moves past it.
bool Unquote(std::string_view* text, std::string* out) {
  out->clear();
  std::string_view t = *text;
  if (t.empty() || t[0] != '"') return false;
  for (size_t i = 1; i < t.size(); ++i) {
    const char c = t[i];
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c == '"') {
      *text = t.substr(i + 1);
      return true;
    }
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    // A backslash as the last character cannot start an escape.
    if (i + 1 >= t.size()) return false;
    const char e = t[i + 1];
    if (e == '"' || e == '\\') {
      out->push_back(e);
      i += 1;
    } else if (e == 'x' && i + 3 < t.size() && IsHex(t[i + 2]) && IsHex(t[i + 3])) {
      out->push_back(static_cast<char>(HexValue(t[i + 2]) * 16 + HexValue(t[i + 3])));
      i += 3;
    } else {
      return false;
    }
  }
  // The text ended with no closing quote.
  return false;
}

bool ParseDword(std::string_view text, uint32_t* out) {
  // Exactly eight hex digits, as Serialize writes them. "1F" is refused and must be written
  // "0000001F".
  if (text.size() != 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (!IsHex(c)) return false;
    v = v * 16 + static_cast<uint32_t>(HexValue(c));
  }
  *out = v;
  return true;
}

// One "name=type:data" line of the current key.
bool ParseValueLine(std::string_view line, std::string* name, Value* value) {
  // '@' stands for the default value, whose name is "".
  if (!line.empty() && line[0] == '@') {
    name->clear();
    line.remove_prefix(1);
  } else if (!Unquote(&line, name)) {
    return false;
  }
  if (line.empty() || line[0] != '=') return false;
  line.remove_prefix(1);
  if (line.substr(0, 3) == "sz:") {
    line.remove_prefix(3);
    value->type = ValueType::String;
    // The quoted text must take the rest of the line; anything after the closing quote is refused.
    return Unquote(&line, &value->text) && line.empty();
  }
  if (line.substr(0, 6) == "dword:") {
    value->type = ValueType::Dword;
    // No trailing check is needed here: ParseDword takes only exactly eight characters.
    return ParseDword(line.substr(6), &value->number);
  }
  return false;
}

}  // namespace

// For example, "HKCU\Soft" folds to "hkcu\soft". A leading, doubled or trailing '\' leaves an
// empty name, so the result is "". A trailing separator sets start to path.size(), where end
// equals start.
std::string Hive::Fold(std::string_view path) {
  if (path.empty()) return std::string();
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end == start) return std::string();  // empty name
    if (!out.empty()) out.push_back('\\');
    out += FoldName(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

Hive::Key* Hive::FindOrCreate(std::string_view path) {
  const std::string folded = Fold(path);
  if (folded.empty()) return nullptr;
  // Every key above is created too, each keeping the case of this path.
  size_t pos = 0;
  Key* key = nullptr;
  while (true) {
    // A valid folded path has the same length as the original, since folding maps byte to byte. So
    // the prefix up to each separator of folded is the same prefix of path. "HKCU\Software" makes
    // "hkcu" with path "HKCU", then "hkcu\software".
    pos = folded.find('\\', pos);
    const size_t end = pos == std::string::npos ? folded.size() : pos;
    auto [it, inserted] = keys_.try_emplace(folded.substr(0, end));
    // An existing key keeps the case it was first created with.
    if (inserted) it->second.path = std::string(path.substr(0, end));
    key = &it->second;
    if (pos == std::string::npos) break;
    ++pos;
  }
  return key;
}

const Hive::Key* Hive::Find(std::string_view path) const {
  // A bad path folds to "", which is never stored, so it finds nothing.
  const auto it = keys_.find(Fold(path));
  return it == keys_.end() ? nullptr : &it->second;
}

bool Hive::CreateKey(std::string_view path) { return FindOrCreate(path) != nullptr; }

bool Hive::KeyExists(std::string_view path) const { return Find(path) != nullptr; }

bool Hive::SetString(std::string_view path, std::string_view name, std::string_view text) {
  Key* key = FindOrCreate(path);
  if (key == nullptr) return false;
  // operator[] adds an empty slot for a new name. A name keeps the case of its first write, and
  // the default value's name stays "".
  NamedValue& slot = key->values[FoldName(name)];
  if (slot.name.empty()) slot.name = std::string(name);
  // Overwriting replaces the type as well, so a dword value becomes text.
  slot.value = Value{ValueType::String, std::string(text), 0};
  return true;
}

bool Hive::SetDword(std::string_view path, std::string_view name, uint32_t number) {
  Key* key = FindOrCreate(path);
  if (key == nullptr) return false;
  NamedValue& slot = key->values[FoldName(name)];
  if (slot.name.empty()) slot.name = std::string(name);
  slot.value = Value{ValueType::Dword, std::string(), number};
  return true;
}

const Value* Hive::GetValue(std::string_view path, std::string_view name) const {
  const Key* key = Find(path);
  if (key == nullptr) return nullptr;
  const auto it = key->values.find(FoldName(name));
  return it == key->values.end() ? nullptr : &it->second.value;
}

bool Hive::GetString(std::string_view path, std::string_view name, std::string* out) const {
  const Value* value = GetValue(path, name);
  if (value == nullptr || value->type != ValueType::String) return false;
  // out may be null to test only that a text value is present.
  if (out != nullptr) *out = value->text;
  return true;
}

bool Hive::DeleteTree(std::string_view path) {
  const std::string folded = Fold(path);
  const auto self = keys_.find(folded);
  if (folded.empty() || self == keys_.end()) return false;
  keys_.erase(self);
  // The keys below are the range that starts with "path\" (not necessarily right
  // after the key itself: "a-b" sorts between "a" and "a\b").
  const std::string prefix = folded + '\\';
  // erase returns the next entry, so the loop moves forward only by erasing and stops at the first
  // key outside the prefix.
  for (auto sub = keys_.lower_bound(prefix); sub != keys_.end() && sub->first.compare(0, prefix.size(), prefix) == 0;) {
    sub = keys_.erase(sub);
  }
  return true;
}

bool Hive::DeleteKeyIfEmpty(std::string_view path) {
  const std::string folded = Fold(path);
  const auto self = keys_.find(folded);
  if (folded.empty() || self == keys_.end() || !self->second.values.empty()) return false;
  const std::string prefix = folded + '\\';
  const auto sub = keys_.lower_bound(prefix);
  // Any key below this one would sort first at or after prefix, so only that one entry needs
  // checking.
  if (sub != keys_.end() && sub->first.compare(0, prefix.size(), prefix) == 0) return false;
  keys_.erase(self);
  return true;
}

std::vector<std::string> Hive::SubKeyNames(std::string_view path) const {
  std::vector<std::string> names;
  const std::string folded = Fold(path);
  if (folded.empty()) return names;
  const std::string prefix = folded + '\\';
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    // Skips deeper keys: with prefix "a\", the key "a\b\c" has a '\' after the prefix.
    if (it->first.find('\\', prefix.size()) != std::string::npos) continue;
    // Takes the last name from the stored original-case path, which has the same length as the
    // folded one. Stored "A\Beta" with prefix "a\" gives its last 4 characters, "Beta".
    names.push_back(it->second.path.substr(it->second.path.size() - (it->first.size() - prefix.size())));
  }
  return names;
}

std::string Hive::Serialize() const {
  std::string out(kHeader);
  out.push_back('\n');
  // Map order writes each key before its subkeys. Keys without values are written too, so empty
  // keys survive a round trip.
  for (const auto& [folded, key] : keys_) {
    out += '[' + EscapeKey(key.path) + "]\n";
    for (const auto& [foldedName, named] : key.values) {
      out += named.name.empty() ? std::string("@") : Quote(named.name);
      if (named.value.type == ValueType::String) {
        out += "=sz:" + Quote(named.value.text) + '\n';
      } else {
        char buf[16];
        // For example, 131473 is written as 00020191, the eight digits ParseDword expects.
        std::snprintf(buf, sizeof buf, "%08X", named.value.number);
        out += std::string("=dword:") + buf + '\n';
      }
    }
  }
  return out;
}

int32_t Hive::Parse(std::string_view text, Hive* out) {
  // Built in a local copy, so *out is untouched when the text is refused.
  Hive hive;
  Key* current = nullptr;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // The last line needs its newline too; text ending without one is refused.
    if (end == std::string_view::npos) return ERROR_INVALID_DATA;  // every line ends with a newline
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kHeader) return ERROR_INVALID_DATA;
      first = false;
      continue;
    }
    if (!line.empty() && line.front() == '[') {
      // "[]" gets past this check, but its empty path is refused by FindOrCreate below.
      if (line.size() < 2 || line.back() != ']') return ERROR_INVALID_DATA;
      std::string path;
      if (!UnescapeKey(line.substr(1, line.size() - 2), &path)) return ERROR_INVALID_DATA;
      // A key named again later is reopened and its values merged; keys above it are created too.
      current = hive.FindOrCreate(path);
      if (current == nullptr) return ERROR_INVALID_DATA;
      continue;
    }
    std::string name;
    Value value;
    // A value line before any key line, or an empty line, is refused.
    if (current == nullptr || !ParseValueLine(line, &name, &value)) return ERROR_INVALID_DATA;
    NamedValue& slot = current->values[FoldName(name)];
    // Unlike SetString and SetDword, a repeated name here takes the case of its last line.
    slot.name = name;
    slot.value = std::move(value);
  }
  // An empty file holds no keys; anything else starts with the header.
  *out = std::move(hive);
  return ERROR_SUCCESS;
}

}  // namespace qz::registry
