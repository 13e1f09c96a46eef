#pragma once
// Texts in the class library's archive string form. Storing always writes the
// wide form: the byte 0xFF and the 16-bit tag 0xFFFE, then the length in UTF-16
// code units (one byte below 255; else 0xFF and 16 bits below 0xFFFE; else 0xFFFF
// and 32 bits below 0xFFFFFFFF; else 0xFFFFFFFF and 64 bits), then the code units
// little-endian without a terminator. Loading also takes the narrow form (no tag,
// the same length forms counting bytes), decoded as UTF-8, or as GB18030 (the
// Simplified Chinese code page of files written on such systems) when it is not
// valid UTF-8.
//
// In memory texts are UTF-8. Bytes of a text that are not UTF-8 (a Linux file
// name may hold any) are carried as the unpaired surrogates U+DC80 to U+DCFF and
// come back as the same bytes, so a folder name survives a save and a load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "apps/shared/archive_stream.h"

namespace qz::app {

// The longest text a load accepts, in characters (code units or bytes): far
// beyond any folder, format or unit name, small enough that a damaged length
// never asks for a large allocation.
constexpr uint64_t kArchiveStringMaxLength = 1u << 20;

void WriteArchiveString(ArchiveWriter& out, std::string_view utf8);
// False, with *utf8 unchanged, when the length form is cut off, the length is
// above kArchiveStringMaxLength or more than the bytes left.
bool ReadArchiveString(ArchiveReader& in, std::string* utf8);

// The conversions underneath, for other readers of archive texts.
std::u16string Utf8ToArchiveUtf16(std::string_view utf8);
std::string ArchiveUtf16ToUtf8(const char16_t* units, size_t count);
std::string NarrowArchiveTextToUtf8(const uint8_t* bytes, size_t length);

}  // namespace qz::app
