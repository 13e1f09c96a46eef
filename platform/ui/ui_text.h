#pragma once
// Texts of the string tables (platform/strings) as QString, and the class
// library's Format for them.
//
// Usage:
//   label->setText(qz::ui::Text(119));                       // current language
//   QString s = qz::ui::Format("%s: %.1f FPS", qz::ui::Text(114), fps);
#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/strings/string_table.h"

namespace qz::ui {

inline QString Text(uint32_t id) { return QString::fromStdString(qz::strings::LoadString(id)); }

namespace detail {
inline std::string Arg(const QString& s) { return s.toStdString(); }
inline const std::string& Arg(const std::string& s) { return s; }
template <typename T>
T Arg(T value) {
  return value;
}
inline const char* Pass(const std::string& s) { return s.c_str(); }
template <typename T>
T Pass(T value) {
  return value;
}
}  // namespace detail

// printf-style formatting into UTF-8 text (QString and std::string arguments are
// passed as %s); at most 4095 bytes.
template <typename... A>
QString Format(const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return QString::fromUtf8(format);
  } else {
    return [&](const auto&... kept) {
      char buffer[4096];
      std::snprintf(buffer, sizeof(buffer), format, detail::Pass(kept)...);
      return QString::fromUtf8(buffer);
    }(detail::Arg(args)...);
  }
}

}  // namespace qz::ui
