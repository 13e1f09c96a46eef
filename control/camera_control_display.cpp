// The camera's display: conversion of processed images to 32-bit pixels, the
// presenter bound to the host's window, and the cross lines and metering windows
// drawn over the picture (through a device context, or straight into an image).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/debug_trace.h"

namespace {

// Both values use the COLORREF byte order, with red in the low byte. CameraDrawOverlay writes the
// same two colours as r,g,b triples 255,255,0 and 0,255,255.
constexpr qz::gdi::COLORREF kAeWindowColour = 0x00FFFF;  // yellow
constexpr qz::gdi::COLORREF kWbWindowColour = 0xFFFF00;  // cyan

// True for media types in the 0x01000000..0x01FFFFFF range that report 8 bits per pixel, or no bit
// count at all. ConvertForDisplay shows these as grey.
bool IsSingleComponent8(uint32_t mediaType) {
  const uint32_t bits = MediaTypeBitsPerPixel(mediaType);
  return mediaType >= 0x01000000u && mediaType <= 0x01FFFFFFu && (bits == 8 || bits == 0);
}

// Bytes per pixel of an image ConvertForDisplay reads; 0 when it reads none.
uint32_t DisplayInputBytes(uint32_t mediaType) {
  const uint32_t bits = MediaTypeBitsPerPixel(mediaType);
  if (bits == 24) return 3;
  // Only the two 32-bit orders that ConvertForDisplay copies or swaps count as read.
  // CameraDisplayFrame requires mDataBytes to be at least pixels times this value, so a result of
  // 0 lets any non-negative size through.
  if (bits == 32) return (mediaType & 0xFF) == 0x14 || (mediaType & 0xFF) == 0x15 ? 4 : 0;
  return IsSingleComponent8(mediaType) ? 1 : 0;
}

// A metering window as drawn: the whole image when none is set.
struct Frame {
  int left, top, width, height;
};

// 24-bit pixels to blue, green, red, 0; swap: red comes first in the input.
void Expand24Scalar(uint32_t* dst, const uint8_t* image, size_t count, bool swap) {
  // The output keeps blue in bits 0..7, green in 8..15 and red in 16..23, with bits 24..31 zero. r
  // and b choose which input byte fills the red and blue places; green is always the middle byte.
  const int r = swap ? 0 : 2, b = swap ? 2 : 0;
  for (size_t i = 0; i < count; ++i, image += 3) {
    dst[i] = static_cast<uint32_t>(image[b]) | (static_cast<uint32_t>(image[1]) << 8) |
             (static_cast<uint32_t>(image[r]) << 16);
  }
}

#if defined(__x86_64__)
// Four pixels per byte shuffle; chosen at run time where the processor has it.
__attribute__((target("ssse3"))) size_t Expand24Ssse3(uint32_t* dst, const uint8_t* image, size_t count, bool swap) {
  // The mask sends input bytes 3k..3k+2 to output pixel k, and -1 zeroes the fourth byte. With
  // swap, the first and third bytes of each triple trade places.
  const __m128i order = swap ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                             : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  // Example with count 10 (30 input bytes): the loads at i=0 and i=4 read bytes 0..15 and 12..27.
  // At i=8 the load would need bytes 24..39, so the loop stops and returns 8, and Expand24Scalar
  // finishes pixels 8 and 9.
  size_t i = 0;
  // Each load reads 16 bytes for 12 used ones: stop while a whole load still fits.
  for (; i + 6 <= count; i += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi8(in, order));
  }
  return i;
}
#endif

#if defined(__x86_64__)
// Grey to blue, green, red = the grey value and 0: sixteen pixels per step. SSE2 is
// part of every x86-64 processor.
size_t ExpandGreySse2(uint32_t* dst, const uint8_t* image, size_t count) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
    // Interleaving v with itself gives each grey byte twice, and interleaving with zero gives grey
    // then 0. The 16-bit unpacks then join one pair from each into grey, grey, grey, 0 per pixel,
    // sixteen pixels over four stores.
    const __m128i vv0 = _mm_unpacklo_epi8(v, v), vv1 = _mm_unpackhi_epi8(v, v);
    const __m128i v00 = _mm_unpacklo_epi8(v, zero), v01 = _mm_unpackhi_epi8(v, zero);
    auto* out = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(vv0, v00));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(vv0, v00));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(vv1, v01));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(vv1, v01));
  }
  return i;
}

// 32-bit pixels with red first to blue first, the fourth byte kept: four per shuffle.
__attribute__((target("ssse3"))) size_t SwapRedBlueSsse3(uint8_t* out, const uint8_t* image, size_t count) {
  // Bytes 0 and 2 of each 4-byte pixel are exchanged, and bytes 1 and 3 stay in place.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_shuffle_epi8(in, order));
  }
  return i;
}
#endif

void ExpandGrey(uint32_t* dst, const uint8_t* image, size_t count) {
  size_t i = 0;
#if defined(__x86_64__)
  i = ExpandGreySse2(dst, image, count);
#endif
  // Multiplying by 0x010101 repeats the grey byte into bits 0..23 and leaves the top byte 0, so
  // 0x80 becomes 0x808080. This loop also finishes the count mod 16 pixels left by the vector
  // loop.
  for (; i < count; ++i) dst[i] = image[i] * 0x010101u;
}

void SwapRedBlue(uint8_t* out, const uint8_t* image, size_t count) {
  size_t i = 0;
#if defined(__x86_64__)
  // The processor feature is checked once, at the first call, and kept in a function-local static.
  static const bool kSsse3 = __builtin_cpu_supports("ssse3");
  if (kSsse3) i = SwapRedBlueSsse3(out, image, count);
#endif
  for (; i < count; ++i) {
    out[4 * i] = image[4 * i + 2];
    out[4 * i + 1] = image[4 * i + 1];
    out[4 * i + 2] = image[4 * i];
    out[4 * i + 3] = image[4 * i + 3];
  }
}

void Expand24(uint32_t* dst, const uint8_t* image, size_t count, bool swap) {
  size_t done = 0;
#if defined(__x86_64__)
  static const bool kSsse3 = __builtin_cpu_supports("ssse3");
  if (kSsse3) done = Expand24Ssse3(dst, image, count, swap);
#endif
  // The first done pixels are already written by the shuffle. The scalar pass covers the rest, or
  // every pixel when SSSE3 is absent.
  Expand24Scalar(dst + done, image + done * 3, count - done, swap);
}

}  // namespace

void CameraControl::ConvertForDisplay(uint8_t* out, const uint8_t* image, const FrameHead& head) {
  // out must hold 4 bytes for each of width times height pixels. Missing buffers or an empty size
  // write nothing.
  if (out == nullptr || image == nullptr || head.mWidth <= 0 || head.mHeight <= 0) return;
  const size_t count = static_cast<size_t>(head.mWidth) * static_cast<size_t>(head.mHeight);
  const uint32_t type = head.mMediaType;
  const uint32_t bits = MediaTypeBitsPerPixel(type);
  auto* dst = reinterpret_cast<uint32_t*>(out);
  if (bits == 24) {
    // Blue first already for BGR; red first for RGB and any other 24-bit order.
    Expand24(dst, image, count, (type & 0xFF) != 0x15);
  } else if (bits == 32) {
    // Order 0x15 already matches the display layout and is copied as is; 0x14 has red and blue
    // exchanged. Any other 32-bit order writes nothing to out.
    if ((type & 0xFF) == 0x15) {
      std::memcpy(out, image, count * 4);
    } else if ((type & 0xFF) == 0x14) {
      SwapRedBlue(out, image, count);
    }
  } else if (IsSingleComponent8(type)) {
    ExpandGrey(dst, image, count);
  }
}

int CameraControl::CameraSetDisplayWindow(DisplayWindow window) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!mInitialised) return CAMERA_STATUS_NOT_INITIALIZED;
  FrameHead head{};
  GetFrameInfo(&head);
  int width = head.mWidth, height = head.mHeight;
  // The presenter is sized to the resize target when both sizes are set and ResizeFits accepts
  // them, else to the frame size from GetFrameInfo.
  if (mCurrentResolution.mResizeWidth != 0 && mCurrentResolution.mResizeHeight != 0 && ResizeFits(mCurrentResolution)) {
    width = mCurrentResolution.mResizeWidth;
    height = mCurrentResolution.mResizeHeight;
  }
  // Each call replaces the presenter. On any failure mDisplay is left empty, and
  // CameraDisplayFrame then returns success without drawing.
  mDisplay = std::make_unique<Display>();
  if (mDisplay->Init() != 0) {
    mDisplay.reset();
    return CAMERA_STATUS_FAILED;
  }
  if (mDisplay->SetWindow(window, width, height) != 0) {
    mDisplay.reset();
    return CAMERA_STATUS_FAILED;
  }
  mDisplayWindow = window;
  mDisplayActive = true;
  // The stored choice is applied to the new presenter, so it survives the replacement.
  mDisplay->SetKeepAspect(mKeepAspect);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetDisplayKeepAspect(bool on) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  // Without a presenter the choice is refused and not stored.
  if (!mDisplay) return CAMERA_STATUS_NOT_INITIALIZED;
  mKeepAspect = on;
  mDisplay->SetKeepAspect(on);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraDisplayFrame(const uint8_t* image, const FrameHead* head) {
  if (image == nullptr || head == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The buffer is sized under the state lock: the callback thread and a host
  // call may display at the same time, and neither may free what the other uses.
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!mInitialised) return CAMERA_STATUS_NOT_INITIALIZED;
  if (!mDisplay) {
    DebugTraceA("Display class no create\n");
    return CAMERA_STATUS_SUCCESS;
  }
  const int width = head->mWidth, height = head->mHeight;
  // Width is capped at INT_MAX/4 so that the pitch, width*4, still fits an int.
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint64_t needed = pixels * 4;
  if (needed > std::numeric_limits<size_t>::max() / 2) return CAMERA_STATUS_BAD_ARGUMENT;
  // The input must hold at least pixels times DisplayInputBytes, for example 921600 bytes for a
  // 640x480 24-bit frame.
  if (head->mDataBytes < 0 || static_cast<uint64_t>(head->mDataBytes) < pixels * DisplayInputBytes(head->mMediaType)) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  // The buffer only grows. It is freed and its size zeroed before allocating, so a failed
  // allocation leaves no buffer with size 0, and the next frame tries again.
  if (mDisplayBufferSize < needed) {
    mDisplayBuffer.reset();
    mDisplayBufferSize = 0;
    mDisplayBuffer.reset(new (std::nothrow) uint8_t[needed]);
    if (!mDisplayBuffer) return CAMERA_STATUS_FAILED;
    mDisplayBufferSize = static_cast<size_t>(needed);
  }
  ConvertForDisplay(mDisplayBuffer.get(), image, *head);
  const int pitch = width * 4;

  bool failed = false;
  // SetWindow runs for every frame with that frame's own size, so a size change between frames
  // reaches the presenter.
  if (mDisplay->SetWindow(mDisplayWindow, width, height) != 0) {
    DebugTraceA("DisplayFrame 1 err\n");
    failed = true;
  } else {
    // The overlay goes onto the surface after the copy and before the present, so it appears in
    // this frame. If the copy or the device context fails, the frame is presented without it.
    if (mDisplay->CopyToSurface(mDisplayBuffer.get(), pitch) == 0) {
      qz::gdi::Dc* dc = nullptr;
      if (mDisplay->GetSurfaceDC(&dc) == 0) {
        DrawOverlayGdi(dc, width, height, mDisplay->DestRect());
        mDisplay->ReleaseSurfaceDC(dc);
      }
    }
    if (mDisplay->DisplayFrame() != 0) {
      DebugTraceA("DisplayFrame 0 err\n");
      failed = true;
    }
  }
  if (failed) {
    // A lost display device recovers with a new presenter at this frame.
    DebugTraceA(" !!!!!!DisplayFrame err!!!\n");
    // The error is not passed on: the call returns success whether or not the new presenter
    // starts.
    mDisplay = std::make_unique<Display>();
    if (mDisplay->Init() == 0) mDisplay->SetWindow(mDisplayWindow, width, height);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::DrawOverlayGdi(qz::gdi::Dc* dc, int width, int height, const qz::gdi::Rect& dest) {
  if (dc == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  // Lines keep about the same width on screen whatever the scale; a window
  // without area counts as unscaled.
  const double sx = dest.Width() > 0 ? static_cast<double>(width) / dest.Width() : 1.0;
  const double sy = dest.Height() > 0 ? static_cast<double>(height) / dest.Height() : 1.0;
  const int penWidth = std::max(1, static_cast<int>(2.0 * std::max(sx + 0.5, sy + 0.5)));

  if (mParams.mAeWindowShown != 0 || mParams.mWbWindowShown != 0) {
    // The null brush makes the rectangles outlines with unfilled insides.
    qz::gdi::ScopedBrush brush(*dc, qz::gdi::NullBrush());
    auto drawWindow = [&](const WindowRect& stored, bool isAe, qz::gdi::COLORREF colour) {
      Frame f{0, 0, width, height};
      // A stored window without area means none is set, and the whole image is framed. Otherwise
      // the window is read back through the getter in current image coordinates.
      if (stored.mWidth > 0 && stored.mHeight > 0) {
        if (isAe) {
          CameraGetAeWindow(&f.left, &f.top, &f.width, &f.height);
        } else {
          CameraGetWbWindow(&f.left, &f.top, &f.width, &f.height);
        }
      }
      int right = f.left + f.width, bottom = f.top + f.height;
      // Only the right and bottom edges are clipped, to the last column and row.
      if (right > width - 1) right = width - 1;
      if (bottom > height - 1) bottom = height - 1;
      qz::gdi::ScopedPen pen(*dc, qz::gdi::SolidPen(penWidth, colour));
      dc->Rectangle(f.left, f.top, right, bottom);
    };
    if (mParams.mAeWindowShown != 0) drawWindow(mParams.mImage.mAeWindow, true, kAeWindowColour);
    if (mParams.mWbWindowShown != 0) drawWindow(mParams.mImage.mWbWindow, false, kWbWindowColour);
  }
  for (const CrossLineSetting& line : mParams.mCrossLines) {
    // A line lying on or beyond any image edge is skipped entirely.
    if (line.mShown == 0 || line.mX <= 0 || line.mX >= width || line.mY <= 0 || line.mY >= height) continue;
    // Only the low three bytes of the stored colour reach the pen.
    qz::gdi::ScopedPen pen(*dc, qz::gdi::SolidPen(penWidth, line.mColour & 0x00FFFFFFu));
    dc->MoveTo(0, line.mY);
    dc->LineTo(width, line.mY);
    dc->MoveTo(line.mX, 0);
    dc->LineTo(line.mX, height);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraDrawOverlay(uint8_t* image, const FrameHead* head) {
  if (image == nullptr || head == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint32_t type = head->mMediaType;
  const uint32_t bits = MediaTypeBitsPerPixel(type);
  const uint32_t order = type & 0xFF;
  // The image is left untouched, with success, unless it is 24- or 32-bit, in order 0x14 or 0x15,
  // with bit 0x02000000 of the type set.
  if ((bits != 24 && bits != 32) || (order != 0x14 && order != 0x15) || (type & 0x02000000u) == 0) {
    return CAMERA_STATUS_SUCCESS;
  }
  const int w = head->mWidth, h = head->mHeight;
  if (w <= 0 || h <= 0) return CAMERA_STATUS_SUCCESS;
  const size_t p = bits == 32 ? 4 : 3;
  const size_t row = static_cast<size_t>(w) * p;
  // Rows are taken as tightly packed at width times bytes per pixel; a 640x480 32-bit image needs
  // 1228800 bytes.
  if (head->mDataBytes < 0 || static_cast<uint64_t>(head->mDataBytes) < static_cast<uint64_t>(row) * h) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  const bool bgr = order == 0x15;
  // put writes only the first three bytes, so a 32-bit pixel keeps its fourth byte. Every caller
  // below passes x and y inside the image.
  auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* px = image + static_cast<size_t>(y) * row + static_cast<size_t>(x) * p;
    px[0] = bgr ? b : r;
    px[1] = g;
    px[2] = bgr ? r : b;
  };

  std::lock_guard<CameraStateLock> lock(mStateLock);
  const CrossLineSetting* lines[kCrossLineCount];
  int count = 0;
  for (const CrossLineSetting& line : mParams.mCrossLines) {
    // This uses the same visibility test as DrawOverlayGdi.
    if (line.mShown != 0 && line.mX > 0 && line.mX < w && line.mY > 0 && line.mY < h) lines[count++] = &line;
  }
  // All rows first, then all columns: where lines cross, a column wins.
  for (int i = 0; i < count; ++i) {
    const uint32_t c = lines[i]->mColour;
    // mColour holds red in the low byte, green in the next and blue in the third.
    for (int x = 0; x < w; ++x) put(x, lines[i]->mY, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  for (int i = 0; i < count; ++i) {
    const uint32_t c = lines[i]->mColour;
    for (int y = 0; y < h; ++y) put(lines[i]->mX, y, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }

  auto frame = [&](const WindowRect& stored, bool isAe, uint8_t r, uint8_t g, uint8_t b) {
    Frame f{0, 0, w, h};
    if (stored.mWidth > 0 && stored.mHeight > 0) {
      if (isAe) {
        CameraGetAeWindow(&f.left, &f.top, &f.width, &f.height);
      } else {
        CameraGetWbWindow(&f.left, &f.top, &f.width, &f.height);
      }
    }
    // Clipped on all four edges: a window reaching past any side of the image
    // is drawn up to that side.
    const int64_t right = std::min<int64_t>(int64_t{f.left} + f.width, w - 1);
    const int64_t bottom = std::min<int64_t>(int64_t{f.top} + f.height, h - 1);
    const int64_t left = std::max(f.left, 0), top = std::max(f.top, 0);
    // This happens when the window lies wholly past the right or bottom edge.
    if (left > right || top > bottom) return;
    for (int64_t x = left; x <= right; ++x) {
      if (f.top >= 0) put(static_cast<int>(x), static_cast<int>(top), r, g, b);
      put(static_cast<int>(x), static_cast<int>(bottom), r, g, b);
    }
    for (int64_t y = top; y <= bottom; ++y) {
      if (f.left >= 0) put(static_cast<int>(left), static_cast<int>(y), r, g, b);
      put(static_cast<int>(right), static_cast<int>(y), r, g, b);
    }
  };
  if (mParams.mAeWindowShown != 0) frame(mParams.mImage.mAeWindow, true, 255, 255, 0);
  if (mParams.mWbWindowShown != 0) frame(mParams.mImage.mWbWindow, false, 0, 255, 255);
  return CAMERA_STATUS_SUCCESS;
}
