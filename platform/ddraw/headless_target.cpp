/*
 * Keeps, under one mutex, what a headless host reads: the client rectangle that Target asks for,
 * and a copy of the last presented picture with a count of presents.
 */
#include "platform/ddraw/headless_target.h"

namespace qz::ddraw {

gdi::Rect HeadlessTarget::ClientRect() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return client_;
}

void HeadlessTarget::SetClientRect(gdi::Rect client) {
  std::lock_guard<std::mutex> lock(mutex_);
  client_ = client;
}

HeadlessTarget::Picture HeadlessTarget::LastPicture() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

uint64_t HeadlessTarget::Presents() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return presents_;
}

// pixels must hold width * height values. A zero width or height leaves an empty picture but still
// counts as a present.
void HeadlessTarget::Presented(const uint32_t* pixels, int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_.width = width;
  last_.height = height;
  // Kept in a buffer that only grows, so presenting allocates nothing per frame.
  last_.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::copy(pixels, pixels + last_.pixels.size(), last_.pixels.begin());
  ++presents_;
}

}  // namespace qz::ddraw
