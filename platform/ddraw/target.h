#pragma once
// Where a presenter shows its pictures: the client area of a window. The
// target keeps the picture of its whole client area between presents (parts a
// present does not cover keep what was there), composes scaled blits into it
// and hands each finished picture to whoever shows it.
//
// Tests script failures here: the next blits, restores, locks or surface
// creations fail with a given code, and a display change makes every surface
// bound to the target lost until it is restored.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/ddraw/ddraw_status.h"
#include "platform/gdi/gdi_types.h"

namespace qz::ddraw {

class Surface;

class Target {
 public:
  virtual ~Target() = default;

  // The client area in screen coordinates (left, top is where it starts).
  virtual gdi::Rect ClientRect() const = 0;

  // Scales srcRect of the surface into dstRect (screen coordinates), clipped to
  // the client area; nearest pixel, nothing blended.
  HRESULT Blit(const Surface& source, const gdi::Rect& srcRect, const gdi::Rect& dstRect);
  // Fills dstRect (screen coordinates, clipped to the client area) with one
  // colour (0x00RRGGBB); the picture is handed on like a blit's.
  HRESULT ColorFill(const gdi::Rect& dstRect, uint32_t colour);
  // The primary surface after a loss.
  HRESULT Restore();

  // ---- failures for tests ----
  void FailNextBlits(HRESULT hr, int count = 1);
  void FailNextRestores(HRESULT hr, int count = 1);
  void FailNextLocks(HRESULT hr, int count = 1);
  void FailNextSurfaceCreations(HRESULT hr, int count = 1);
  // A display change: every surface bound to this target is lost, the primary too.
  void LoseSurfaces();

  // Used by the surfaces bound to this target.
  uint64_t Generation() const;
  HRESULT TakeLockFailure();
  HRESULT TakeSurfaceCreationFailure();

 protected:
  // Called with the target's lock held after a blit changed the picture:
  // pixels are 32-bit (blue, green, red, unused), width x height, rows of
  // width pixels.
  virtual void Presented(const uint32_t* pixels, int width, int height) = 0;

 private:
  static HRESULT Take(std::deque<HRESULT>& queue);
  void FitPictureToClient(const gdi::Rect& client);
  mutable std::mutex mutex_;
  std::vector<uint32_t> picture_;  // the client area, grown on demand
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  std::vector<int> columnMap_;  // source column of each destination column, reused
  std::deque<HRESULT> blitFailures_;
  std::deque<HRESULT> restoreFailures_;
  std::deque<HRESULT> lockFailures_;
  std::deque<HRESULT> createFailures_;
  uint64_t generation_ = 0;
  bool primaryLost_ = false;
};

}  // namespace qz::ddraw
