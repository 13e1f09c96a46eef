#pragma once
// Keys and values of the registry stand-in, held in memory: a tree of keys named by
// paths with '\' between names ("HKEY_CURRENT_USER\Software\Classes\CLSID\{...}"),
// each with named values; the name "" is the key's default value. Names compare
// without regard to ASCII case and keep the case they were first written with, as
// the Windows registry does. Values are text (UTF-8) or 32-bit numbers.
//
// The file form is ours: a header line, then one "[key path]" line per key followed
// by its values, one per line ('@' names the default value):
//     QZRegistry 1
//     [HKEY_CURRENT_USER\Software\Classes\QZCAMOCX.QZCamCtrl.1\CLSID]
//     @=sz:"{...}"
//     "MiscStatus"=dword:00020191
// Parsing is strict: a file that is not wholly of this form is refused, so a
// damaged file is never read half and written back without the rest.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qz::registry {

// Status codes of the registry calls, as the Win32 registry reports them.
constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_FILE_NOT_FOUND = 2;    // no such key or value
constexpr int32_t ERROR_ACCESS_DENIED = 5;     // the file cannot be written
constexpr int32_t ERROR_INVALID_DATA = 13;     // the file is not a registry file
constexpr int32_t ERROR_BAD_PATHNAME = 161;    // no usable place for the file
constexpr int32_t ERROR_FILE_TOO_LARGE = 223;  // larger than a registry file may be

// The largest registry file read.
constexpr size_t kMaxFileBytes = 16u << 20;

enum class ValueType : uint32_t { String = 1, Dword = 4 };  // REG_SZ, REG_DWORD

struct Value {
  ValueType type = ValueType::String;
  std::string text;     // String
  uint32_t number = 0;  // Dword
};

class Hive {
 public:
  // Creates the key and every missing key above it. An empty path or an empty
  // name between separators is refused (false).
  bool CreateKey(std::string_view path);
  bool KeyExists(std::string_view path) const;
  // Writes a value, creating the key; false for a bad path.
  bool SetString(std::string_view path, std::string_view name, std::string_view text);
  bool SetDword(std::string_view path, std::string_view name, uint32_t number);
  // The value, or null when the key or the value is absent.
  const Value* GetValue(std::string_view path, std::string_view name) const;
  // A text value's text; false when absent or not text.
  bool GetString(std::string_view path, std::string_view name, std::string* out) const;
  // Removes the key with every key below it; false when it did not exist.
  bool DeleteTree(std::string_view path);
  // Removes a key that has neither values nor keys below it; false otherwise.
  bool DeleteKeyIfEmpty(std::string_view path);
  // Names of the keys directly below path, in name order.
  std::vector<std::string> SubKeyNames(std::string_view path) const;
  size_t KeyCount() const { return keys_.size(); }

  std::string Serialize() const;
  // ERROR_SUCCESS, or ERROR_INVALID_DATA (out unchanged) for text not of the form.
  static int32_t Parse(std::string_view text, Hive* out);

 private:
  struct NamedValue {
    std::string name;  // as first written
    Value value;
  };
  struct Key {
    std::string path;                         // as first written
    std::map<std::string, NamedValue> values;  // by folded name
  };
  // Folded (lower-case) path with single separators; empty for a bad path.
  static std::string Fold(std::string_view path);
  Key* FindOrCreate(std::string_view path);
  const Key* Find(std::string_view path) const;

  std::map<std::string, Key> keys_;  // by folded path: a key sorts before the keys below it
};

}  // namespace qz::registry
