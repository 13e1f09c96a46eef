#pragma once
// An off-screen 32-bit surface (bytes blue, green, red, unused) bound to the
// target it will be shown in. It is lost when that target's display changes
// and holds its pixels again only after Restore. Its pixel memory is made once,
// at creation, and lives until the surface goes away.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ddraw/ddraw_status.h"
#include "platform/gdi/raster_dc.h"

namespace qz::ddraw {

class Target;

class Surface {
 public:
  // Made by DirectDraw::CreateSurface.
  Surface(int width, int height, Target* target);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int PitchBytes() const { return pitch_; }
  const uint8_t* Bits() const { return bits_.get(); }

  // The pixels for writing until Unlock: DD_OK, DDERR_SURFACELOST, or a failure
  // the target scripted.
  HRESULT Lock(uint32_t flags, uint8_t** bits, int* pitchBytes);
  void Unlock();
  HRESULT Restore();
  bool IsLost() const;
  bool LostAt(uint64_t generation) const { return generation != generation_; }

  // A device context over the pixels with the default drawing state (null while lost).
  // It is the same object every time and lives as long as the surface (its Lifetime
  // expires with the surface), so showing a frame allocates nothing; ReleaseDC ends
  // a use of it.
  gdi::Dc* GetDC();
  void ReleaseDC(gdi::Dc* dc);

 private:
  int width_;
  int height_;
  int pitch_;
  std::unique_ptr<uint8_t[]> bits_;
  Target* target_;
  uint64_t generation_;
  std::optional<gdi::RasterDc> dc_;
  std::optional<gdi::RasterDc> pristineDc_;  // the state GetDC hands dc_ out with
};

class DirectDraw {
 public:
  // The presenter's device: DD_OK, or a failure scripted for tests.
  static HRESULT Create(std::unique_ptr<DirectDraw>* out);
  // Tests: the next count creations fail with hr.
  static void FailNextCreations(HRESULT hr, int count = 1);

  // An off-screen surface of width x height for the target: DD_OK;
  // E_INVALIDARG for a size below 1 or too large; DDERR_OUTOFMEMORY; a
  // failure the target scripted.
  HRESULT CreateSurface(int width, int height, Target* target, std::unique_ptr<Surface>* out);
  int MonitorFrequency() const { return 60; }
};

}  // namespace qz::ddraw
