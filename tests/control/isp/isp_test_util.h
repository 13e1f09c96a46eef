/*
 * Supplies inputs and a reference model for CameraISP tests. Head fills a frame header whose byte
 * count follows the type's bit depth. Frame8 and Frame16 build buffers from a per-pixel function,
 * and Convert runs ProcessFrame into a buffer pre-filled with 0xCD. ModelBayer8ToColor walks its
 * stages in order: colour pipeline and curve per 2x2 cell, sharpening on same-colour neighbours,
 * demosaic with a simpler border rule, contrast, then mirror, flip and packing. It calls
 * CameraISP::ApplyColorPipeline8 itself, so only the stages around that call are modelled
 * separately.
 */
#pragma once
// Helpers for the image-processing tests: frame builders, an initialised component and a
// plain per-pixel model of the Bayer-to-colour conversion written directly from the
// rules (site by site, no planes or rings), to check the fast converter against.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "camera/media_types.h"
#include "control/isp/camera_isp.h"

namespace isptest {

inline FrameHead Head(int w, int h, uint32_t type) {
  FrameHead head{};
  head.mWidth = w;
  head.mHeight = h;
  head.mMediaType = type;
  // Types deeper than 8 bits take two bytes a pixel; e.g. 640x480 of a 12-bit type gives 614400
  // bytes.
  head.mDataBytes = w * h * (MediaTypeBitsPerPixel(type) > 8 ? 2 : 1);
  head.mExposureTimeUs = 1234.5;
  head.mLineTimeUs = 15.25;
  head.mAnalogGain = 2000;
  return head;
}

// Integer division drops any remainder, so a bit depth that is not a multiple of 8 rounds down.
inline int BytesPerPixel(uint32_t type) { return static_cast<int>(MediaTypeBitsPerPixel(type) / 8); }

// A component initialised with neutral settings and the given output type.
inline IspInitParams NeutralParams(uint32_t outType) {
  IspInitParams p;
  p.mSettings.mOutputType = outType;
  return p;
}

struct Output {
  FrameHead head{};
  std::vector<uint8_t> data;
  int32_t status = 0;
};

inline Output Convert(CameraISP& isp, const FrameHead& in, std::vector<uint8_t>& data, uint32_t outType,
                  int gr = 100, int gg = 100, int gb = 100) {
  Output o;
  // Sized by the requested output type, not the input; the 0xCD fill makes bytes the converter
  // never writes stand out.
  o.data.assign(static_cast<size_t>(in.mWidth) * in.mHeight * BytesPerPixel(outType), 0xCD);
  // gr, gg and gb are passed straight through as channel gains; 100 is the neutral value, as in
  // ModelSettings.
  o.status = isp.ProcessFrame(in, data.data(), &o.head, o.data.data(), o.data.size(), gr, gg, gb);
  return o;
}

inline std::vector<uint8_t> Frame8(int w, int h, auto fn) {
  std::vector<uint8_t> d(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(fn(x, y));
  return d;
}

inline std::vector<uint8_t> Frame16(int w, int h, auto fn) {
  std::vector<uint8_t> d(static_cast<size_t>(w) * h * 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint16_t v = static_cast<uint16_t>(fn(x, y));
      // memcpy stores each sample in host byte order without an aligned 16-bit write; At16 reads
      // samples back the same way.
      std::memcpy(&d[(static_cast<size_t>(y) * w + x) * 2], &v, 2);
    }
  return d;
}

inline uint16_t At16(const std::vector<uint8_t>& d, size_t i) {
  uint16_t v;
  std::memcpy(&v, &d[i * 2], 2);
  return v;
}

// Bayer GRBG mosaic of an RGB scene.
inline int GrbgChannel(int x, int y) { return (y % 2 == 0) ? (x % 2 == 0 ? 1 : 0) : (x % 2 == 0 ? 2 : 1); }

// --- plain model of the Bayer GRBG8 to colour conversion (colour camera) ---
struct ModelSettings {
  int32_t gains[3] = {100, 100, 100};
  // Identity with 256 on the diagonal.
  int32_t matrix[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};  // before saturation
  int32_t saturation = 128;
  int32_t sharpness = 0;
  int32_t contrast = 50;
  int32_t means[4] = {128, 128, 128, 128};  // R, Gr, Gb, B
  const uint8_t* lut[3] = {nullptr, nullptr, nullptr};  // R, G, B; null = no curve
  bool mirror = false, flip = false;
  uint32_t outType = CAMERA_MEDIA_TYPE_RGB8;
};

inline std::vector<uint8_t> ModelBayer8ToColor(const std::vector<uint8_t>& in, int w, int h,
                                               const ModelSettings& s) {
  const int bpp = BytesPerPixel(s.outType);
  // With single-byte output or zero saturation the result is grey: every output byte gets luma.
  const bool colour = bpp > 1 && s.saturation != 0;
  int32_t m[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
  if (colour) {
    const int d = s.saturation - 128;
    // Indices 0, 4 and 8 are the diagonal and move by d; the others move by -d/2. E.g. saturation
    // 192 gives d 64, so the identity becomes 320 on the diagonal and -32 off it.
    for (int i = 0; i < 9; ++i) m[i] = s.matrix[i] + ((i % 4 == 0) ? d : -(d / 2));
  }
  // Gains 100/100/100 give 25500 - 25500 = 0, so comp is 100. Raising only red to 200 gives 7600 *
  // 100 / 25500 = 29.8, truncated to 29, so comp is 71.
  const int comp = 100 - static_cast<int>(std::trunc((76.0 * s.gains[0] + 150.0 * s.gains[1] + 29.0 * s.gains[2] -
                                                      25500.0) * 100.0 / 25500.0));
  auto P = [&](std::vector<int>& buf, int x, int y) -> int& { return buf[static_cast<size_t>(y) * w + x]; };
  std::vector<int> proc(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < w; x += 2) {
      // Reads one GRBG cell: Gr top-left, R top-right, B bottom-left, Gb bottom-right. w and h
      // must be even, or the last cell reads past the frame.
      int32_t gr = in[y * w + x], r = in[y * w + x + 1], b = in[(y + 1) * w + x], gb = in[(y + 1) * w + x + 1];
      CameraISP::ApplyColorPipeline8(r, gr, gb, b, m, s.gains[0], s.gains[1], s.gains[2], comp);
      // Only lut[0] is checked, so a red curve needs green and blue curves as well.
      if (s.lut[0]) {
        r = s.lut[0][r];
        gr = s.lut[1][gr];
        gb = s.lut[1][gb];
        b = s.lut[2][b];
      }
      P(proc, x, y) = gr;
      P(proc, x + 1, y) = r;
      P(proc, x, y + 1) = b;
      P(proc, x + 1, y + 1) = gb;
    }
  }
  std::vector<int> sh = proc;
  const int sv = s.sharpness * 128 / 100;
  if (s.sharpness != 0) {
    // The two-pixel margin keeps the ±2 reads inside the frame; edge pixels keep the unsharpened
    // value copied into sh.
    for (int y = 2; y < h - 2; ++y) {
      for (int x = 2; x < w - 2; ++x) {
        int sum = 0;
        for (int dy = -2; dy <= 2; dy += 2)
          for (int dx = -2; dx <= 2; dx += 2) sum += P(proc, x + dx, y + dy);
        const int X = P(proc, x, y);
        // sv rescales sharpness from 0..100 to 0..128; e.g. sharpness 50 gives sv 64, so X 100
        // with a mean of 90 becomes 100 + 10 * 64 / 100 = 106.
        P(sh, x, y) = std::clamp(X + (X - sum / 9) * sv / 100, 0, 255);
      }
    }
  }
  const int meanG = (s.means[1] + s.means[2]) / 2;
  const double k = s.contrast * 2 / 100.0;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * bpp);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int qx = x / 2, qy = y / 2;
      // Pixels in the outer ring of 2x2 cells use only their own cell, so no read leaves the
      // frame.
      const bool border = qx == 0 || qy == 0 || qx == w / 2 - 1 || qy == h / 2 - 1;
      const int ch = GrbgChannel(x, y);
      auto S = [&](int xx, int yy) { return P(sh, xx, yy); };
      int R, G, B;
      const int x0 = qx * 2, y0 = qy * 2;
      if (border) {
        R = S(x0 + 1, y0);
        B = S(x0, y0 + 1);
        const int gm = (S(x0, y0) + S(x0 + 1, y0 + 1)) >> 1;
        G = ch == 1 ? S(x, y) : gm;
      } else if (ch == 1) {
        // A green site averages itself with its four diagonal greens.
        G = (S(x, y) + S(x - 1, y - 1) + S(x + 1, y - 1) + S(x - 1, y + 1) + S(x + 1, y + 1)) / 5;
        const bool evenRow = y % 2 == 0;  // Gr: R left/right, B up/down
        const int horiz = (S(x - 1, y) + S(x + 1, y)) >> 1, vert = (S(x, y - 1) + S(x, y + 1)) >> 1;
        R = evenRow ? horiz : vert;
        B = evenRow ? vert : horiz;
      } else {
        const int own = S(x, y);
        // At a red or blue site, green is the mean of the horizontal-pair mean and the
        // vertical-pair mean.
        G = (((S(x - 1, y) + S(x + 1, y)) >> 1) + ((S(x, y - 1) + S(x, y + 1)) >> 1)) >> 1;
        const int diag = (S(x - 1, y - 1) + S(x + 1, y - 1) + S(x - 1, y + 1) + S(x + 1, y + 1)) >> 2;
        R = ch == 0 ? own : diag;
        B = ch == 2 ? own : diag;
      }
      if (s.contrast != 50) {
        if (border) {
          // Each border channel is stretched about its own mean. k is 1.0 at contrast 50; contrast
          // 75 gives k 1.5, so R 100 with mean 128 becomes 86.
          auto c = [&](int v, int mean) {
            return std::clamp(static_cast<int>(std::trunc((v - mean) * k + mean)), 0, 255);
          };
          R = c(R, s.means[0]);
          G = c(G, meanG);
          B = c(B, s.means[3]);
        } else {
          // Inner pixels pivot about the luma of the channel means, the same at every
          // site: a pivot per site would turn a smooth picture into a checkerboard
          // whenever the channel means differ.
          const int mean = (150 * meanG + 76 * s.means[0] + 29 * s.means[3]) >> 8;
          // Only Y is stretched; U and V are added back to rebuild R, G and B.
          const int Y = (150 * G + 76 * R + 29 * B) >> 8;
          const int U = (111 * B - 37 * R - 74 * G) >> 8;
          const int V = (157 * R - 131 * G - 26 * B) >> 8;
          const int Yp = static_cast<int>(std::trunc((Y - mean) * k + mean));
          R = std::clamp(Yp + ((292 * V) >> 8), 0, 255);
          G = std::clamp(Yp - ((149 * V + 101 * U) >> 8), 0, 255);
          B = std::clamp(Yp + ((520 * U) >> 8), 0, 255);
        }
      }
      // Mirror and flip move only the destination; sampling above always uses unflipped
      // coordinates.
      const int ox = s.mirror ? w - 1 - x : x, oy = s.flip ? h - 1 - y : y;
      uint8_t* o = &out[(static_cast<size_t>(oy) * w + ox) * bpp];
      const int luma = (76 * R + 150 * G + 29 * B) >> 8;
      if (bpp == 1) {
        o[0] = static_cast<uint8_t>(luma);
        continue;
      }
      // A low byte of 0x15 swaps R and B between the first and third bytes.
      const bool bgr = (s.outType & 0xFF) == 0x15;
      o[0] = static_cast<uint8_t>(colour ? (bgr ? B : R) : luma);
      o[1] = static_cast<uint8_t>(colour ? G : luma);
      o[2] = static_cast<uint8_t>(colour ? (bgr ? R : B) : luma);
      // Four-byte output gets a fourth byte fixed at 255.
      if (bpp == 4) o[3] = 255;
    }
  }
  return out;
}

}  // namespace isptest
