/*
 * Decides the interface language from the registry value, the QZCAM_LANGUAGE variable or the
 * system locale, and stores a new choice back in the registry store.
 */
#include "apps/measurement/shell/language_setting.h"

#include <QLocale>

#include <cstdlib>
#include <string>

#include "platform/registry/registry_store.h"

namespace quantora {

int SystemDefaultLanguageId() {
  if (const char* setting = std::getenv("QZCAM_LANGUAGE"); setting != nullptr && *setting != '\0') {
    std::string s = setting;
    // rfind at position 0 is a prefix test, so "zh_CN" counts as Chinese while "zh-CN" or "ZH"
    // give English.
    return s == "zh" || s == "0" || s.rfind("zh_", 0) == 0 ? kLangChineseSimplified : kLangEnglishUs;
  }
  return QLocale::system().language() == QLocale::Chinese ? kLangChineseSimplified : kLangEnglishUs;
}

bool LoadLanguageSetting() {
  qz::registry::Hive hive;
  if (qz::registry::ReadRegistry(&hive) == qz::registry::ERROR_SUCCESS) {
    const qz::registry::Value* value = hive.GetValue(kLanguageKey, kLanguageValue);
    // A stored value of another type than DWORD is treated as absent and falls through to the
    // default.
    if (value != nullptr && value->type == qz::registry::ValueType::Dword) return value->number != 0;
  }
  // The mask keeps the primary language: 2052 & 0x3FF = 4 gives false (Chinese), while 1033 &
  // 0x3FF = 9 gives true (English).
  return (SystemDefaultLanguageId() & 0x3FF) != 4;
}

bool SaveLanguageSetting(uint32_t value) {
  return qz::registry::UpdateRegistry([value](qz::registry::Hive& hive) {
           // The callback reports a failed SetDword as ERROR_BAD_PATHNAME. Any result other than
           // ERROR_SUCCESS from UpdateRegistry makes the function return false.
           return hive.SetDword(kLanguageKey, kLanguageValue, value) ? qz::registry::ERROR_SUCCESS
                                                                     : qz::registry::ERROR_BAD_PATHNAME;
         }) == qz::registry::ERROR_SUCCESS;
}

}  // namespace quantora
