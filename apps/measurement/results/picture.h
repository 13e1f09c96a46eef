#pragma once
// A still picture in memory: what a measuring view shows and what a project file
// keeps. Pixels are blue-first (BGR, or BGRA with 32 bits), rows top-down with no
// padding between them, so a row is width * bytes per pixel long.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quantora {

// Leaves new elements uninitialised on resize, so a picture about to be filled
// by a decoder is not first cleared.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using PixelBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 24;  // 24 or 32
  PixelBuffer pixels;

  bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
  size_t Stride() const { return static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel / 8); }
  uint8_t* Row(int32_t y) { return pixels.data() + Stride() * static_cast<size_t>(y); }
  const uint8_t* Row(int32_t y) const { return pixels.data() + Stride() * static_cast<size_t>(y); }
  // A picture of the given size filled with zero; false for a size that is not
  // positive, a depth other than 24 or 32, or more than kMaxPicturePixels pixels.
  // With zero false the pixels are left for the caller to fill.
  bool Allocate(int32_t w, int32_t h, int32_t bits, bool zero = true);
  bool operator==(const Picture&) const = default;
};

// The largest picture the program takes: 256 megapixels, far above any camera it
// drives, small enough that a damaged size never asks for gigabytes.
constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;

}  // namespace quantora
