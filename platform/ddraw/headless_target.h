#pragma once
// A target without a window system: it keeps the last presented picture, so a
// headless host (and the tests) can see what a window would show.
#include <cstdint>
#include <vector>

#include "platform/ddraw/target.h"

namespace qz::ddraw {

class HeadlessTarget : public Target {
 public:
  // The client area in screen coordinates.
  explicit HeadlessTarget(gdi::Rect client) : client_(client) {}

  gdi::Rect ClientRect() const override;
  void SetClientRect(gdi::Rect client);

  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB per pixel, rows top to bottom
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  };
  // A copy of the last presented picture, and how many presents there were.
  Picture LastPicture() const;
  uint64_t Presents() const;

 protected:
  void Presented(const uint32_t* pixels, int width, int height) override;

 private:
  mutable std::mutex mutex_;
  gdi::Rect client_;
  Picture last_;
  uint64_t presents_ = 0;
};

}  // namespace qz::ddraw
