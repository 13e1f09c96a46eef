#pragma once
// What an output media type asks of a converter: bytes per pixel and kind.
#include <cstdint>

namespace qz::isp {

enum class OutputKind : uint8_t { Rgb, Bgr, Bayer8, Bayer12, Mono };

struct OutputFormat {
  int32_t mBytesPerPixel = 0;  // 1..4; 0 = no converter can write this type
  OutputKind mKind = OutputKind::Mono;
};

struct OutputKindRow {
  uint8_t mLowByte;
  OutputKind mKind;
};
// Kinds by the type's low byte; other types inside 0x01000000..0x01FFFFFF are grey.
constexpr OutputKindRow kOutputKinds[] = {
    {0x14, OutputKind::Rgb},
    {0x15, OutputKind::Bgr},
    {0x08, OutputKind::Bayer8},
    {0x10, OutputKind::Bayer12},
};

constexpr OutputFormat ParseOutputFormat(uint32_t mediaType) {
  int32_t bytes = 0;
  switch ((mediaType >> 16) & 0xFF) {
    case 8: bytes = 1; break;
    case 16: bytes = 2; break;
    case 24: bytes = 3; break;
    case 32: bytes = 4; break;
    default: return {};
  }
  for (const OutputKindRow& row : kOutputKinds) {
    if ((mediaType & 0xFF) == row.mLowByte) return {bytes, row.mKind};
  }
  if (mediaType >= 0x01000000 && mediaType <= 0x01FFFFFF) return {bytes, OutputKind::Mono};
  return {};
}

}  // namespace qz::isp
