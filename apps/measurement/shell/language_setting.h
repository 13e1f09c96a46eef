#pragma once
// The measurement program's interface language, kept in the registry under
// HKEY_CURRENT_USER\Software\QZCamera\QZQuantora, value "Language" (a DWORD:
// nonzero English, zero Simplified Chinese).
#include <cstdint>

namespace quantora {

constexpr const char* kLanguageKey = "HKEY_CURRENT_USER\\Software\\QZCamera\\QZQuantora";
constexpr const char* kLanguageValue = "Language";
constexpr int kLangEnglishUs = 1033;
constexpr int kLangChineseSimplified = 2052;

// The system's default language id: the setting QZCAM_LANGUAGE when present
// ("zh" or "0" Chinese, else English), otherwise the locale of the process.
int SystemDefaultLanguageId();

// True for English: the stored value when it can be read, else English unless
// the primary language of the system's default id is Chinese (id & 0x3FF == 4).
bool LoadLanguageSetting();
// Writes the value, creating the key; false when the registry cannot be written.
bool SaveLanguageSetting(uint32_t value);

}  // namespace quantora
