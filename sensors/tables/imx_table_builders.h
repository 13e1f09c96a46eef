#pragma once
// Compile-time builders for the long start-up lists of the Sony sensors: groups of
// writes with rising addresses inside a register block, with some rows fixed, and the
// joining of parts into one list that a single device call writes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sensors/sensor_records.h"
#include "sensors/tables/register_list_join.h"

namespace imx_tables {

// N writes to rising addresses from `first` to `last` (both written). The `pinned`
// rows keep their addresses and values; the other rows get `fill` at addresses spread
// evenly over the block, never at an address listed in `skip`. A block too small for
// N distinct addresses does not compile.
template <size_t N>
constexpr std::array<RegisterEntry, N> Group(uint16_t first, uint16_t last, uint16_t fill,
                                             std::span<const RegisterEntry> pinned = {},
                                             std::span<const uint16_t> skip = {}) {
  std::array<RegisterEntry, N> out{};
  size_t n = 0;
  auto taken = [&](uint16_t a) {
    for (size_t i = 0; i < n; ++i) {
      if (out[i].mAddress == a) return true;
    }
    for (uint16_t s : skip) {
      if (s == a) return true;
    }
    return false;
  };
  for (const RegisterEntry& p : pinned) {
    if (p.mAddress < first || p.mAddress > last || n == N) throw "pinned row outside the group";
    out[n++] = p;
  }
  if (!taken(first) && n < N) out[n++] = RegisterEntry{first, fill};
  if (!taken(last) && n < N) out[n++] = RegisterEntry{last, fill};
  const uint32_t span = static_cast<uint32_t>(last - first);
  for (uint32_t k = 1; k < N && n < N; ++k) {
    const uint16_t a = static_cast<uint16_t>(first + span * k / N);
    if (!taken(a)) out[n++] = RegisterEntry{a, fill};
  }
  for (uint32_t a = first; a <= last && n < N; ++a) {
    if (!taken(static_cast<uint16_t>(a))) out[n++] = RegisterEntry{static_cast<uint16_t>(a), fill};
  }
  if (n != N) throw "group block too small";
  // Rising addresses.
  for (size_t i = 1; i < N; ++i) {
    for (size_t j = i; j > 0 && out[j - 1].mAddress > out[j].mAddress; --j) {
      const RegisterEntry t = out[j];
      out[j] = out[j - 1];
      out[j - 1] = t;
    }
  }
  return out;
}

// N consecutive registers from `first`, each written with `value`.
template <size_t N>
constexpr std::array<RegisterEntry, N> Fill(uint16_t first, uint16_t value) {
  std::array<RegisterEntry, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = RegisterEntry{static_cast<uint16_t>(first + i), value};
  return out;
}

using register_lists::Join;
using register_lists::ToArray;

// The list without the rows at `address`.
template <size_t M, size_t N>
constexpr std::array<RegisterEntry, M> Without(const std::array<RegisterEntry, N>& list, uint16_t address) {
  std::array<RegisterEntry, M> out{};
  size_t n = 0;
  for (const RegisterEntry& e : list) {
    if (e.mAddress == address) continue;
    if (n == M) throw "more rows left than expected";
    out[n++] = e;
  }
  if (n != M) throw "fewer rows left than expected";
  return out;
}

// The list with every row at `address` given `value`.
template <size_t N>
constexpr std::array<RegisterEntry, N> WithValue(std::array<RegisterEntry, N> list, uint16_t address,
                                                 uint16_t value) {
  bool found = false;
  for (RegisterEntry& e : list) {
    if (e.mAddress == address) {
      e.mValue = value;
      found = true;
    }
  }
  if (!found) throw "no row at that address";
  return list;
}

// Rows inserted by address into a list that rises from start to end.
template <size_t N, size_t K>
constexpr std::array<RegisterEntry, N + K> InsertRising(const std::array<RegisterEntry, N>& list,
                                                        const RegisterEntry (&rows)[K]) {
  std::array<RegisterEntry, N + K> out{};
  size_t i = 0, j = 0, n = 0;
  while (i < N || j < K) {
    if (j < K && (i == N || rows[j].mAddress < list[i].mAddress)) {
      out[n++] = rows[j++];
    } else {
      if (j < K && rows[j].mAddress == list[i].mAddress) throw "row already in the list";
      out[n++] = list[i++];
    }
  }
  return out;
}

template <size_t N>
constexpr bool RisesStrictly(const std::array<RegisterEntry, N>& list, size_t from = 0, size_t to = N) {
  for (size_t i = from + 1; i < to; ++i) {
    if (list[i - 1].mAddress >= list[i].mAddress) return false;
  }
  return true;
}

template <size_t N>
constexpr bool Contains(const std::array<RegisterEntry, N>& list, uint16_t address, uint16_t value) {
  for (const RegisterEntry& e : list) {
    if (e.mAddress == address && e.mValue == value) return true;
  }
  return false;
}

template <size_t N>
constexpr bool HasAddress(const std::array<RegisterEntry, N>& list, uint16_t address) {
  for (const RegisterEntry& e : list) {
    if (e.mAddress == address) return true;
  }
  return false;
}

}  // namespace imx_tables
