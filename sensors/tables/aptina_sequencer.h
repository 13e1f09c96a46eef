#pragma once
// Compile-time builders for the long constant register lists of the AR sensors:
// sequencer programs loaded word by word through one data register, address runs,
// and the joining of list pieces into one list that a single device call writes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sensors/sensor_records.h"
#include "sensors/tables/register_list_join.h"

namespace aptina_tables {

// A program of N words whose first and last words are fixed and whose middle is filled
// with `fill`.
template <size_t N, size_t H, size_t T>
constexpr std::array<uint16_t, N> ProgramWords(const uint16_t (&head)[H], const uint16_t (&tail)[T],
                                               uint16_t fill) {
  static_assert(H + T <= N, "head and tail longer than the program");
  std::array<uint16_t, N> words{};
  for (size_t i = 0; i < N; ++i) words[i] = fill;
  for (size_t i = 0; i < H; ++i) words[i] = head[i];
  for (size_t i = 0; i < T; ++i) words[N - T + i] = tail[i];
  return words;
}

// `loadRegister` := `loadValue`, then every word written to `dataRegister`.
template <size_t N>
constexpr std::array<RegisterEntry, N + 1> SequencerLoad(uint16_t loadRegister, uint16_t loadValue,
                                                         uint16_t dataRegister,
                                                         const std::array<uint16_t, N>& words) {
  std::array<RegisterEntry, N + 1> list{};
  list[0] = RegisterEntry{loadRegister, loadValue};
  for (size_t i = 0; i < N; ++i) list[i + 1] = RegisterEntry{dataRegister, words[i]};
  return list;
}

// One word to each register from `first` upward in steps of 2.
template <size_t N>
constexpr std::array<RegisterEntry, N> AddressRun(uint16_t first, const std::array<uint16_t, N>& words) {
  std::array<RegisterEntry, N> list{};
  for (size_t i = 0; i < N; ++i) {
    list[i] = RegisterEntry{static_cast<uint16_t>(first + 2 * i), words[i]};
  }
  return list;
}

using register_lists::Join;
using register_lists::ToArray;

}  // namespace aptina_tables
