/*
 * Implements the off-screen surfaces and the device that makes them, with hooks that script
 * failures. A surface records its target's generation when it is made and again on Restore. It
 * counts as lost once the target's generation moves past that value, and Lock and GetDC then
 * refuse. Device creation fails through process-wide counters under gCreateMutex, while surface
 * creation and locking fail through codes queued on the target.
 */
#include "platform/ddraw/surface.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/ddraw/target.h"

namespace qz::ddraw {

namespace {

// Shared by all threads: how many device creations are still to fail, and the code each one
// returns.
std::mutex gCreateMutex;
int gCreateFailures = 0;
HRESULT gCreateFailure = DD_OK;

// A surface must fit 32-bit pitches and sizes.
constexpr int64_t kMaxSurfaceBytes = int64_t{1} << 31;

}  // namespace

// The pitch is width * 4 with no row padding. The nothrow allocation leaves bits_ null on failure,
// which CreateSurface checks.
Surface::Surface(int width, int height, Target* target)
    : width_(width),
      height_(height),
      pitch_(width * 4),
      bits_(new (std::nothrow) uint8_t[static_cast<size_t>(width) * static_cast<size_t>(height) * 4]),
      target_(target),
      generation_(target != nullptr ? target->Generation() : 0) {
  // Every byte starts at 0xFF, so a new surface is white, unused byte included.
  if (bits_) std::memset(bits_.get(), 0xFF, static_cast<size_t>(pitch_) * static_cast<size_t>(height_));
}

bool Surface::IsLost() const { return target_ != nullptr && LostAt(target_->Generation()); }

HRESULT Surface::Lock(uint32_t flags, uint8_t** bits, int* pitchBytes) {
  (void)flags;
  if (bits == nullptr || pitchBytes == nullptr) return E_INVALIDARG;
  if (target_ != nullptr) {
    // A queued lock failure is consumed before the lost check, so it is used up even when the
    // surface is lost.
    if (HRESULT hr = target_->TakeLockFailure(); Failed(hr)) return hr;
  }
  if (IsLost()) return DDERR_SURFACELOST;
  *bits = bits_.get();
  *pitchBytes = pitch_;
  return DD_OK;
}

void Surface::Unlock() {}

HRESULT Surface::Restore() {
  // Only adopts the target's current generation; the pixels are left untouched. With no target
  // nothing changes.
  if (target_ != nullptr) generation_ = target_->Generation();
  return DD_OK;
}

gdi::Dc* Surface::GetDC() {
  if (IsLost()) return nullptr;
  // One device context for the surface's life, handed out each time with the default
  // drawing state (copied from a pristine one), so that drawing a frame's overlay
  // allocates nothing: a new context would allocate its lifetime token every frame.
  if (!dc_) {
    dc_.emplace(bits_.get(), width_, height_, pitch_);
    pristineDc_.emplace(*dc_);
  } else {
    *dc_ = *pristineDc_;
  }
  return &*dc_;
}

void Surface::ReleaseDC(gdi::Dc* dc) { (void)dc; }

HRESULT DirectDraw::Create(std::unique_ptr<DirectDraw>* out) {
  if (out == nullptr) return E_INVALIDARG;
  {
    std::lock_guard<std::mutex> lock(gCreateMutex);
    if (gCreateFailures > 0) {
      // Each failing call uses up one; a count of zero or less fails nothing.
      --gCreateFailures;
      return gCreateFailure;
    }
  }
  *out = std::make_unique<DirectDraw>();
  return DD_OK;
}

void DirectDraw::FailNextCreations(HRESULT hr, int count) {
  std::lock_guard<std::mutex> lock(gCreateMutex);
  gCreateFailure = hr;
  gCreateFailures = count;
}

HRESULT DirectDraw::CreateSurface(int width, int height, Target* target, std::unique_ptr<Surface>* out) {
  if (out == nullptr || width <= 0 || height <= 0) return E_INVALIDARG;
  // For example, 32768 x 16384 gives exactly 2^31 bytes and is rejected, while 32767 x 16384
  // passes.
  if (int64_t{width} * height * 4 >= kMaxSurfaceBytes) return E_INVALIDARG;
  if (target != nullptr) {
    if (HRESULT hr = target->TakeSurfaceCreationFailure(); Failed(hr)) return hr;
  }
  auto surface = std::make_unique<Surface>(width, height, target);
  // A failed allocation leaves *out untouched.
  if (surface->Bits() == nullptr) return DDERR_OUTOFMEMORY;
  *out = std::move(surface);
  return DD_OK;
}

}  // namespace qz::ddraw
