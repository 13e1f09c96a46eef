#pragma once
// Deterministic test scene for simulated cameras. The same frame number, layout and
// brightness always give the same bytes, so tests can check pixels exactly; the
// brightness factor is the hook through which sensor models make the scene follow
// the exposure and gain their registers encode.
#include <cstddef>
#include <cstdint>

namespace qzsim {

// Geometry of the image bytes a camera sends (no transport header).
struct FrameLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bytesPerPixel = 1;  // 1: 8-bit samples; 2: 12-bit samples in 16-bit little-endian words
  size_t ImageBytes() const { return size_t{width} * height * bytesPerPixel; }
};

// The scene's value at one pixel for brightness 1.0, in 0..255: a diagonal ramp that
// moves by one step per frame, with a bright square in the top-left quarter, so that
// orientation, motion and clipping are all visible.
uint8_t SceneValue(uint32_t x, uint32_t y, uint32_t frameNumber);

// How strongly each colour filter site of a sensor answers to the same light. A real
// colour sensor answers less behind its red and blue filters than behind green, which
// is what its factory white-balance gains make up for. All 1.0 for a monochrome sensor.
struct ColourResponse {
  double red = 1.0;
  double green = 1.0;
  double blue = 1.0;
};

enum class FilterSite { kRed, kGreen, kBlue };

// The filter over the pixel at (x, y) of the delivered image: green and red on even
// rows, blue and green on odd rows, starting with green at the top-left pixel (the
// order the colour drivers report, GRBG).
FilterSite FilterSiteAt(uint32_t x, uint32_t y);
double SiteResponse(const ColourResponse& response, FilterSite site);

// The 8-bit sample at one pixel: min(255, round(SceneValue * brightness * the
// response of the pixel's filter site)).
uint8_t SceneSample(uint32_t x, uint32_t y, uint32_t frameNumber, double brightness,
                    const ColourResponse& response = {});

// Fills `length` bytes of `out` with the scene. Pixels beyond the layout (when length
// exceeds it) repeat the ramp; a shorter length is simply a cut image. Each sample is
// SceneSample, stored as 8 bits or shifted left by 4 in a 16-bit word. A layout with
// zero width is treated as one row of `length` pixels.
void RenderScene(uint8_t* out, size_t length, const FrameLayout& layout, uint32_t frameNumber,
                 double brightness, const ColourResponse& response = {});

}  // namespace qzsim
