/*
 * Writes and reads BMP files in memory. Writing always produces a bottom-up, uncompressed file
 * with the 54-byte header BmpHeader builds and rows padded to four bytes; BmpSize, AppendBmp and
 * BmpRowPadding all use the same padded stride. Reading goes through ParseBmpHeader, which checks
 * every header field and the palette and pixel ranges in 64 bits and returns a layout. DecodeBmp
 * then copies the rows into a new picture, widening 8-bit palette pixels to 24 bits.
 */
#include "apps/measurement/results/bmp_codec.h"

#include <bit>
#include <cstring>

namespace quantora {
namespace {

// Header fields are copied with memcpy in native byte order, so the code only builds where that
// order is little-endian.
static_assert(std::endian::native == std::endian::little, "BMP fields are little-endian");

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

template <typename T>
void Put(uint8_t* out, size_t offset, T value) {
  std::memcpy(out + offset, &value, sizeof value);
}
template <typename T>
T Get(const uint8_t* in, size_t offset) {
  T value;
  std::memcpy(&value, in + offset, sizeof value);
  return value;
}

// Rows are rounded up to whole 32-bit words; e.g. width 3 at 24 bits is 72 bits, and (72 + 31) /
// 32 = 3 words, which is 12 bytes.
uint64_t PaddedStride(uint64_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

}  // namespace

size_t BmpSize(const Picture& picture) {
  if (picture.Empty() || (picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32) ||
      picture.pixels.size() < picture.Stride() * static_cast<size_t>(picture.height)) {
    return 0;
  }
  const size_t stride = PaddedStride(static_cast<uint64_t>(picture.width), static_cast<uint32_t>(picture.bitsPerPixel));
  return kFileHeaderSize + kInfoHeaderSize + stride * static_cast<size_t>(picture.height);
}

bool AppendBmp(const Picture& picture, std::vector<uint8_t>* out) {
  const std::vector<uint8_t> header = BmpHeader(picture);
  if (header.empty() || out == nullptr) return false;
  const size_t rowBytes = picture.Stride();
  const size_t padding = BmpRowPadding(picture);
  out->reserve(out->size() + BmpSize(picture));
  out->insert(out->end(), header.begin(), header.end());
  // Rows are written last row first, which is what the positive height in the header stands for.
  for (int32_t y = picture.height - 1; y >= 0; --y) {
    out->insert(out->end(), picture.Row(y), picture.Row(y) + rowBytes);
    out->insert(out->end(), padding, 0);
  }
  return true;
}

std::vector<uint8_t> EncodeBmp(const Picture& picture) {
  std::vector<uint8_t> out;
  AppendBmp(picture, &out);
  return out;
}

bool ParseBmpHeader(const uint8_t* data, size_t available, uint64_t totalSize, BmpLayout* layout) {
  // An available count larger than totalSize is refused, since the header must lie within the
  // whole file.
  if (data == nullptr || layout == nullptr || available > totalSize) return false;
  if (available < kFileHeaderSize + kInfoHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
  const uint64_t offBits = Get<uint32_t>(data, 10);
  const uint64_t infoSize = Get<uint32_t>(data, 14);
  // A longer info header is accepted; only its first 40 bytes are read, and the palette starts
  // after the whole header.
  if (infoSize < kInfoHeaderSize || kFileHeaderSize + infoSize > available) return false;
  const int32_t width = Get<int32_t>(data, 18);
  const int32_t rawHeight = Get<int32_t>(data, 22);
  const uint16_t planes = Get<uint16_t>(data, 26);
  const uint16_t bits = Get<uint16_t>(data, 28);
  const uint32_t compression = Get<uint32_t>(data, 30);
  const uint32_t colorsUsed = Get<uint32_t>(data, 46);
  // INT32_MIN is refused because negating it would overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || planes != 1) return false;
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  // The pixel count is capped in 64 bits before any size is derived from it.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPicturePixels) return false;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  if (compression == kBiBitfields) {
    // Only the masks that say plain blue-green-red order; they follow a 40-byte
    // header, or lie inside a longer one.
    const size_t masks = kFileHeaderSize + kInfoHeaderSize;
    if (bits != 32 || masks + 12 > available) return false;
    if (Get<uint32_t>(data, masks) != 0x00FF0000u || Get<uint32_t>(data, masks + 4) != 0x0000FF00u ||
        Get<uint32_t>(data, masks + 8) != 0x000000FFu) {
      return false;
    }
  } else if (compression != kBiRgb) {
    return false;
  }
  const uint64_t paletteStart = kFileHeaderSize + infoSize;
  uint64_t paletteCount = 0;
  if (bits == 8) {
    // A colorsUsed of 0 means a full palette of 256 entries.
    paletteCount = colorsUsed == 0 ? 256 : colorsUsed;
    // The palette must end before the pixel data starts, and within the available bytes.
    if (paletteCount > 256 || paletteStart + paletteCount * 4 > offBits || paletteStart + paletteCount * 4 > available) {
      return false;
    }
  }
  const uint64_t stride = PaddedStride(static_cast<uint64_t>(width), bits);
  // The row check subtracts only once offBits <= totalSize is known, so it cannot overflow; e.g.
  // 100 x 10 at 24 bits has a stride of 300 and needs 3000 bytes after offBits.
  if (offBits < paletteStart || offBits > totalSize || stride * static_cast<uint64_t>(height) > totalSize - offBits) {
    return false;
  }
  layout->width = width;
  layout->height = height;
  layout->bits = bits;
  layout->topDown = topDown;
  layout->pixelOffset = offBits;
  layout->stride = stride;
  layout->paletteOffset = paletteStart;
  layout->paletteCount = static_cast<uint32_t>(paletteCount);
  return true;
}

std::vector<uint8_t> BmpHeader(const Picture& picture) {
  const size_t total = BmpSize(picture);
  if (total == 0) return {};
  std::vector<uint8_t> out;
  // The header of AppendBmp, without its rows.
  const size_t stride = PaddedStride(static_cast<uint64_t>(picture.width), static_cast<uint32_t>(picture.bitsPerPixel));
  const size_t imageSize = stride * static_cast<size_t>(picture.height);
  out.assign(kFileHeaderSize + kInfoHeaderSize, 0);
  uint8_t* bmp = out.data();
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The file size field is 32 bits wide; a larger file gets 0 there.
  Put<uint32_t>(bmp, 2, total > UINT32_MAX ? 0u : static_cast<uint32_t>(total));
  Put<uint32_t>(bmp, 10, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize));
  Put<uint32_t>(bmp, 14, static_cast<uint32_t>(kInfoHeaderSize));
  Put<int32_t>(bmp, 18, picture.width);
  Put<int32_t>(bmp, 22, picture.height);  // positive: bottom-up rows
  Put<uint16_t>(bmp, 26, 1);
  Put<uint16_t>(bmp, 28, static_cast<uint16_t>(picture.bitsPerPixel));
  Put<uint32_t>(bmp, 30, kBiRgb);
  // The image size field is also 32 bits wide and gets 0 when the image is larger.
  Put<uint32_t>(bmp, 34, imageSize > UINT32_MAX ? 0u : static_cast<uint32_t>(imageSize));
  return out;
}

size_t BmpRowPadding(const Picture& picture) {
  // The padding is the padded file stride minus the picture's own Stride().
  return PaddedStride(static_cast<uint64_t>(picture.width), static_cast<uint32_t>(picture.bitsPerPixel)) -
         picture.Stride();
}

bool DecodeBmp(const uint8_t* data, size_t size, Picture* picture) {
  BmpLayout layout;
  // Both available and totalSize are the whole buffer, so every range is checked against bytes
  // that are really there.
  if (picture == nullptr || !ParseBmpHeader(data, size, size, &layout)) return false;
  Picture decoded;
  if (!decoded.Allocate(layout.width, layout.height, PictureBits(layout), false)) return false;
  const uint8_t* rows = data + layout.pixelOffset;
  const uint8_t* palette = data + layout.paletteOffset;
  for (int32_t y = 0; y < layout.height; ++y) {
    // Bottom-up files store the last picture row first; e.g. in a 4-row file, picture row 0 is
    // file row 3.
    const uint8_t* src = rows + layout.stride * static_cast<uint64_t>(layout.topDown ? y : layout.height - 1 - y);
    uint8_t* dst = decoded.Row(y);
    if (layout.bits == 8) {
      for (int32_t x = 0; x < layout.width; ++x) {
        const uint8_t index = src[x];
        // An index beyond the palette gives a black pixel instead of a read past the palette.
        if (index < layout.paletteCount) {
          // The first three bytes of each four-byte palette entry are copied in the order they
          // have in the file.
          std::memcpy(dst + 3 * static_cast<size_t>(x), palette + 4 * index, 3);
        } else {
          std::memset(dst + 3 * static_cast<size_t>(x), 0, 3);
        }
      }
    } else {
      // Rows of 24 and 32 bits are copied as they are, Stride() bytes each, leaving out the file's
      // padding.
      std::memcpy(dst, src, decoded.Stride());
    }
  }
  *picture = std::move(decoded);
  return true;
}

}  // namespace quantora
