#pragma once
// Compile-time joining of register-list pieces into one list that a single device call
// writes; the table builders of the AR and the Sony sensors both use it.
#include <array>
#include <cstddef>

#include "sensors/sensor_records.h"

namespace register_lists {

// A written-out list as an array, to join with built pieces.
template <size_t N>
constexpr std::array<RegisterEntry, N> ToArray(const RegisterEntry (&entries)[N]) {
  std::array<RegisterEntry, N> list{};
  for (size_t i = 0; i < N; ++i) list[i] = entries[i];
  return list;
}

template <size_t A, size_t B>
constexpr std::array<RegisterEntry, A + B> Join(const std::array<RegisterEntry, A>& a,
                                                const std::array<RegisterEntry, B>& b) {
  std::array<RegisterEntry, A + B> list{};
  for (size_t i = 0; i < A; ++i) list[i] = a[i];
  for (size_t i = 0; i < B; ++i) list[A + i] = b[i];
  return list;
}

template <size_t A, size_t B, size_t... R>
constexpr auto Join(const std::array<RegisterEntry, A>& a, const std::array<RegisterEntry, B>& b,
                    const std::array<RegisterEntry, R>&... rest) {
  return Join(Join(a, b), rest...);
}

}  // namespace register_lists
