#pragma once
// String resources by numeric id, in English and Simplified Chinese (UTF-8).
// Each folder keeps its texts as a constant table next to the code that shows them
// and registers it once at start-up with QZ_REGISTER_STRINGS.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qz::strings {

enum class Language : int { SimplifiedChinese = 0, English = 1 };

struct StringEntry {
  uint32_t id;
  const char* english;
  const char* chinese;
};

// The interface language: set explicitly (in this module, or by the program
// that loaded a library holding its own copy of this table), else from the
// setting QZCAM_LANGUAGE ("en"/"1" English, "zh"/"0" Simplified Chinese), else
// English.
Language CurrentLanguage();
void SetLanguage(Language language);
// Forgets an explicit choice so the setting is read again.
void ResetLanguage();

// The text of an id in the current (or the given) language; empty when unknown.
std::string LoadString(uint32_t id);
std::string LoadString(uint32_t id, Language language);
bool HasString(uint32_t id);

// A text with the values put in: "%1" to "%9" stand for the first to ninth value,
// wherever the language puts them; "%%" is a percent sign. A value is put in as it
// stands (a file's name, a number) and never read as a pattern itself.
std::string FormatString(std::string_view pattern, std::initializer_list<std::string_view> values);

// Adds a table; a later entry with the same id replaces an earlier one.
bool RegisterStrings(const StringEntry* table, size_t count);

}  // namespace qz::strings

#define QZ_STRINGS_CAT2(a, b) a##b
#define QZ_STRINGS_CAT(a, b) QZ_STRINGS_CAT2(a, b)
// Registers a constant table of StringEntry at start-up.
#define QZ_REGISTER_STRINGS(table)                                                          \
  static const bool QZ_STRINGS_CAT(qz_strings_registered_, __LINE__) =                     \
      ::qz::strings::RegisterStrings(table, sizeof(table) / sizeof((table)[0]))
