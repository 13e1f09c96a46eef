/*
 * Target is the window side of presenting. It keeps a client-sized picture of 0x00RRGGBB pixels
 * that Blit and ColorFill draw into, then hands that picture to the subclass's Presented, all
 * under one mutex. A generation counter, advanced by LoseSurfaces, makes every surface made or
 * restored earlier report lost. primaryLost_ blocks drawing until Restore succeeds. Failure hooks
 * queue codes per operation, and each call consumes at most one, oldest first.
 */
#include "platform/ddraw/target.h"

#include <algorithm>
#include <cstring>

#include "platform/ddraw/surface.h"

namespace qz::ddraw {

// An empty queue gives DD_OK. A queued code is consumed and returned even when it is not a
// failure; callers act on it only when it fails.
HRESULT Target::Take(std::deque<HRESULT>& queue) {
  if (queue.empty()) return DD_OK;
  const HRESULT hr = queue.front();
  queue.pop_front();
  return hr;
}

HRESULT Target::Blit(const Surface& source, const gdi::Rect& srcRect, const gdi::Rect& dstRect) {
  // ClientRect and Presented run while mutex_ is held, and std::mutex is not recursive, so
  // overrides must not call back into Target methods that lock it.
  std::lock_guard<std::mutex> lock(mutex_);
  if (HRESULT hr = Take(blitFailures_); Failed(hr)) return hr;
  if (primaryLost_ || source.LostAt(generation_)) return DDERR_SURFACELOST;
  // srcRect must lie inside the source and both rects must be non-empty. dstRect may reach outside
  // the client area, and it is clipped below.
  if (srcRect.left < 0 || srcRect.top < 0 || srcRect.right > source.Width() || srcRect.bottom > source.Height() ||
      srcRect.Width() <= 0 || srcRect.Height() <= 0 || dstRect.Width() <= 0 || dstRect.Height() <= 0) {
    return DDERR_INVALIDRECT;
  }
  const gdi::Rect client = ClientRect();
  FitPictureToClient(client);
  const int cw = pictureWidth_, ch = pictureHeight_;
  // Destination in client coordinates, clipped to the client area.
  const int64_t dl = int64_t{dstRect.left} - client.left, dt = int64_t{dstRect.top} - client.top;
  const int64_t dw = dstRect.Width(), dh = dstRect.Height();
  // For example, with the client at left 100 and 640 wide, a dst from 90 to 410 gives dl = -10 and
  // dw = 320, so x0 = 0 and x1 = 310.
  const int x0 = static_cast<int>(std::clamp<int64_t>(dl, 0, cw)), x1 = static_cast<int>(std::clamp<int64_t>(dl + dw, 0, cw));
  const int y0 = static_cast<int>(std::clamp<int64_t>(dt, 0, ch)), y1 = static_cast<int>(std::clamp<int64_t>(dt + dh, 0, ch));
  if (x1 > x0 && y1 > y0) {
    const int64_t sw = srcRect.Width(), sh = srcRect.Height();
    // The map only grows and is reused, so a steady blit size allocates nothing per frame.
    if (columnMap_.size() < static_cast<size_t>(x1 - x0)) columnMap_.resize(static_cast<size_t>(x1 - x0));
    // Nearest neighbour, truncating: with sw = 160 and dw = 320, the offsets x - dl from 0 to 319
    // pick source columns 0 to 159, each one twice.
    for (int x = x0; x < x1; ++x) columnMap_[static_cast<size_t>(x - x0)] = srcRect.left + static_cast<int>((x - dl) * sw / dw);
    const bool sameWidth = sw == dw;
    for (int y = y0; y < y1; ++y) {
      const int sy = srcRect.top + static_cast<int>((y - dt) * sh / dh);
      const auto* srcRow = reinterpret_cast<const uint32_t*>(source.Bits() + static_cast<size_t>(sy) * source.PitchBytes());
      uint32_t* dst = picture_.data() + static_cast<size_t>(y) * static_cast<size_t>(cw);
      // With equal widths the map is consecutive (x - dl), so one row copy starting at
      // columnMap_[0] gives the same result.
      if (sameWidth) {
        std::memcpy(dst + x0, srcRow + columnMap_[0], static_cast<size_t>(x1 - x0) * 4);
      } else {
        for (int x = x0; x < x1; ++x) dst[x] = srcRow[columnMap_[static_cast<size_t>(x - x0)]];
      }
    }
  }
  // The whole picture is presented even when the destination was clipped away entirely.
  Presented(picture_.data(), pictureWidth_, pictureHeight_);
  return DD_OK;
}

void Target::FitPictureToClient(const gdi::Rect& client) {
  // A negative client size counts as zero. The picture is reset to white only on a size change;
  // otherwise earlier drawing stays.
  const int cw = std::max(client.Width(), 0), ch = std::max(client.Height(), 0);
  if (cw != pictureWidth_ || ch != pictureHeight_) {
    // A resized window starts white, as an erased window background would.
    picture_.assign(static_cast<size_t>(cw) * static_cast<size_t>(ch), 0x00FFFFFFu);
    pictureWidth_ = cw;
    pictureHeight_ = ch;
  }
}

HRESULT Target::ColorFill(const gdi::Rect& dstRect, uint32_t colour) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Shares the blit failure queue. Only primaryLost_ is checked here, since no surface is
  // involved.
  if (HRESULT hr = Take(blitFailures_); Failed(hr)) return hr;
  if (primaryLost_) return DDERR_SURFACELOST;
  const gdi::Rect client = ClientRect();
  FitPictureToClient(client);
  // An inverted rect gives x1 below x0, which the std::max below turns into an empty fill. The
  // colour's top byte is cleared to match the picture's format.
  const int x0 = static_cast<int>(std::clamp<int64_t>(int64_t{dstRect.left} - client.left, 0, pictureWidth_));
  const int x1 = static_cast<int>(std::clamp<int64_t>(int64_t{dstRect.right} - client.left, 0, pictureWidth_));
  const int y0 = static_cast<int>(std::clamp<int64_t>(int64_t{dstRect.top} - client.top, 0, pictureHeight_));
  const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t{dstRect.bottom} - client.top, 0, pictureHeight_));
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = picture_.data() + static_cast<size_t>(y) * static_cast<size_t>(pictureWidth_);
    std::fill(row + x0, row + std::max(x0, x1), colour & 0x00FFFFFFu);
  }
  Presented(picture_.data(), pictureWidth_, pictureHeight_);
  return DD_OK;
}

HRESULT Target::Restore() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A failing restore leaves primaryLost_ set.
  if (HRESULT hr = Take(restoreFailures_); Failed(hr)) return hr;
  primaryLost_ = false;
  return DD_OK;
}

void Target::FailNextBlits(HRESULT hr, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Calls append, so scripted failures add up; a count of zero or less queues nothing.
  blitFailures_.insert(blitFailures_.end(), static_cast<size_t>(std::max(count, 0)), hr);
}

void Target::FailNextRestores(HRESULT hr, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  restoreFailures_.insert(restoreFailures_.end(), static_cast<size_t>(std::max(count, 0)), hr);
}

void Target::FailNextLocks(HRESULT hr, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  lockFailures_.insert(lockFailures_.end(), static_cast<size_t>(std::max(count, 0)), hr);
}

void Target::FailNextSurfaceCreations(HRESULT hr, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  createFailures_.insert(createFailures_.end(), static_cast<size_t>(std::max(count, 0)), hr);
}

void Target::LoseSurfaces() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Makes every surface whose recorded generation is older report lost until its own Restore, and
  // blocks drawing until Target::Restore.
  ++generation_;
  primaryLost_ = true;
}

uint64_t Target::Generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

// Consumed by Surface::Lock.
HRESULT Target::TakeLockFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return Take(lockFailures_);
}

// Consumed by DirectDraw::CreateSurface.
HRESULT Target::TakeSurfaceCreationFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return Take(createFailures_);
}

}  // namespace qz::ddraw
