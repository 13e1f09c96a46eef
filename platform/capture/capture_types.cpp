/*
 * Small helpers behind the capture types: printable fourcc text, frame interval to rate, and the
 * buffer check every backend applies.
 */
#include "platform/capture/capture_types.h"

namespace qz::capture {

// Low byte first, so FourCc('B','G','R','3') prints "BGR3"; unprintable bytes become '?'.
std::string FourCcText(uint32_t fourcc) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  }
  return text;
}

double FrameInterval::Fps() const {
  if (numerator == 0 || denominator == 0) return 0.0;
  return static_cast<double>(denominator) / static_cast<double>(numerator);
}

bool FrameIsSound(size_t length, int width, int height, size_t stride, bool flaggedError) {
  if (flaggedError || width <= 0 || height <= 0) return false;
  const size_t row = static_cast<size_t>(width) * 3;
  if (stride < row) return false;
  // The last row needs only its pixels, not its padding.
  const size_t needed = stride * static_cast<size_t>(height - 1) + row;
  return length >= needed;
}

}  // namespace qz::capture
