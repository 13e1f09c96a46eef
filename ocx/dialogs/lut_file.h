#pragma once
// Lookup-table files of the gamma page: exactly 8192 bytes, 4096 unsigned 16-bit
// little-endian entries without header, entry i being the output for input i on the
// 12-bit scale. Anything else is refused before the image processing sees it.
#include <cstddef>
#include <cstdint>

namespace qzocx {

constexpr size_t kLutEntries = 4096;
constexpr size_t kLutFileBytes = kLutEntries * 2;
constexpr uint16_t kLutMaxValue = 4095;

// Decodes a file's bytes: 0 with the table filled; -6 (traced, table untouched)
// when the size is not 8192 or an entry is above 4095.
int DecodeLutFile(const uint8_t* bytes, size_t size, uint16_t table[kLutEntries]);

// Reads and decodes the file at path: 0; -23 when it cannot be opened or read; -6
// as DecodeLutFile. At most one byte beyond 8192 is read.
int ReadLutFile(const char* path, uint16_t table[kLutEntries]);

}  // namespace qzocx
