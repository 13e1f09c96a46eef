// CameraISP: Bayer GRBG8 and GRBG12 to colour (RGB8, BGR8, RGBA8, BGRA8) or grey.
//
// The frame is read one row pair (one row of quartets) at a time. Each row pair is
// split into four planes (Gr, R, B, Gb), one byte per quartet, after the colour
// pipeline and the tone curve; sharpening and demosaicing then work on these planes,
// where the same-colour neighbours are adjacent, so the inner loops are plain
// sequential loops without branches. Rings of a few row pairs keep the working set in
// the cache: the input is read once and the output written once.
#include <algorithm>

#include "control/isp/camera_isp.h"
#include "control/isp/isp_frame.h"
#include "control/isp/isp_kernels.h"

using namespace qz::isp;

namespace {

// Exact division of small sums by 5 and 9 (multiply and shift, checked below).
constexpr uint32_t Div5(uint32_t s) { return (s * 13108u) >> 16; }
constexpr uint32_t Div9(uint32_t s) { return (s * 7282u) >> 16; }
constexpr bool DivisionsExact() {
  for (uint32_t s = 0; s <= 5 * 255; ++s)
    if (Div5(s) != s / 5) return false;
  for (uint32_t s = 0; s <= 9 * 255; ++s)
    if (Div9(s) != s / 9) return false;
  return true;
}
static_assert(DivisionsExact());

struct Planes {
  uint8_t* gr;
  uint8_t* r;
  uint8_t* b;
  uint8_t* gb;
};

constexpr int kProcessedSlots = 4;
constexpr int kSharpenedSlots = 3;

// Everything a band of row pairs needs; the frame-wide values are fixed before the
// first row pair.
struct ColorJob {
  const CameraISP* isp = nullptr;
  uint8_t* in8 = nullptr;
  uint16_t* in16 = nullptr;
  int width = 0, height = 0, qw = 0, qh = 0;
  bool twelveBit = false;
  bool repair = false;
  bool sharpOn = false;
  int32_t sharp = 0;
  bool contrastOn = false;
  // Row-pair processing step chosen once per frame.
  void (*process)(const ColorJob&, int, Planes) = nullptr;
  const int32_t* matrix = nullptr;
  int32_t gainR = 100, gainG = 100, gainB = 100, comp = 100;
  const uint8_t* lut8[3] = {};     // R, G, B
  const uint8_t* lut12to8[3] = {};  // R, G, B
  // Contrast: luma maps by site mean (G, R, B) and per-channel maps for border pixels.
  int32_t lumaMap[3][256] = {};
  uint8_t channelMap[3][256] = {};
  PackRgbFn pack = nullptr;
  uint8_t* out = nullptr;
  int outBpp = 0;
  bool flip = false;
};

enum { kSiteG = 0, kSiteR = 1, kSiteB = 2 };

template <bool Neutral, bool Lut>
void ProcessPair8(const ColorJob& j, int rp, Planes d) {
  const uint8_t* row0 = j.in8 + static_cast<size_t>(2 * rp) * j.width;
  const uint8_t* row1 = row0 + j.width;
  const uint8_t* lr = j.lut8[0];
  const uint8_t* lg = j.lut8[1];
  const uint8_t* lb = j.lut8[2];
  for (int q = 0; q < j.qw; ++q) {
    int32_t gr = row0[2 * q], r = row0[2 * q + 1], b = row1[2 * q], gb = row1[2 * q + 1];
    if constexpr (!Neutral) PipelineQuartet<255>(r, gr, gb, b, j.matrix, j.gainR, j.gainG, j.gainB, j.comp);
    if constexpr (Lut) {
      gr = lg[gr];
      r = lr[r];
      b = lb[b];
      gb = lg[gb];
    }
    d.gr[q] = static_cast<uint8_t>(gr);
    d.r[q] = static_cast<uint8_t>(r);
    d.b[q] = static_cast<uint8_t>(b);
    d.gb[q] = static_cast<uint8_t>(gb);
  }
}

// 12-bit samples with a tone curve go through the pipeline and the curve at 12 bits and
// are reduced to 8 bits by the last lookup, so the curve sees the whole sample. Without
// a curve they are reduced as they are read, which makes a 12-bit frame convert exactly
// like the same frame at 8 bits.
template <bool Neutral, bool Lut>
void ProcessPair12(const ColorJob& j, int rp, Planes d) {
  const uint16_t* row0 = j.in16 + static_cast<size_t>(2 * rp) * j.width;
  const uint16_t* row1 = row0 + j.width;
  const uint8_t* lr = j.lut12to8[0];
  const uint8_t* lg = j.lut12to8[1];
  const uint8_t* lb = j.lut12to8[2];
  constexpr int kShift = Lut ? 0 : 4;
  for (int q = 0; q < j.qw; ++q) {
    int32_t gr = std::min<int32_t>(row0[2 * q], 4095) >> kShift, r = std::min<int32_t>(row0[2 * q + 1], 4095) >> kShift;
    int32_t b = std::min<int32_t>(row1[2 * q], 4095) >> kShift, gb = std::min<int32_t>(row1[2 * q + 1], 4095) >> kShift;
    if constexpr (!Neutral) {
      PipelineQuartet<(Lut ? 4095 : 255)>(r, gr, gb, b, j.matrix, j.gainR, j.gainG, j.gainB, j.comp);
    }
    if constexpr (Lut) {
      gr = lg[gr], r = lr[r], b = lb[b], gb = lg[gb];
    }
    d.gr[q] = static_cast<uint8_t>(gr);
    d.r[q] = static_cast<uint8_t>(r);
    d.b[q] = static_cast<uint8_t>(b);
    d.gb[q] = static_cast<uint8_t>(gb);
  }
}

// Same-colour 3 x 3 sharpening of one plane of an inner row pair; the outer quartet
// columns keep their values.
void SharpenPlane(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* dst, int qw, int32_t s) {
  dst[0] = mid[0];
  dst[qw - 1] = mid[qw - 1];
  for (int q = 1; q < qw - 1; ++q) {
    const uint32_t sum = up[q - 1] + up[q] + up[q + 1] + mid[q - 1] + mid[q] + mid[q + 1] + down[q - 1] +
                         down[q] + down[q + 1];
    const int32_t x = mid[q];
    const int32_t v = x + (x - static_cast<int32_t>(Div9(sum))) * s / 100;
    dst[q] = static_cast<uint8_t>(std::clamp(v, 0, 255));
  }
}

struct RgbRows {
  uint8_t *r0, *g0, *b0, *r1, *g1, *b1;
};

// Border quartets are not interpolated: all four pixels take the quartet's R and B; the
// G sites keep their own G and the R and B sites take the mean of the two.
inline void BorderQuartet(const Planes& c, int q, const RgbRows& o) {
  const uint8_t r = c.r[q], b = c.b[q], gr = c.gr[q], gb = c.gb[q];
  const uint8_t gm = static_cast<uint8_t>((gr + gb) >> 1);
  const int x = 2 * q;
  o.r0[x] = o.r0[x + 1] = o.r1[x] = o.r1[x + 1] = r;
  o.b0[x] = o.b0[x + 1] = o.b1[x] = o.b1[x + 1] = b;
  o.g0[x] = gr;
  o.g0[x + 1] = gm;
  o.g1[x] = gm;
  o.g1[x + 1] = gb;
}

// Bilinear demosaicing of the inner quartets 1..qw-2 of a row pair; G at the G sites
// is the mean of the site and its four diagonal neighbours.
void DemosaicInner(const Planes& p, const Planes& c, const Planes& n, int qw, const RgbRows& o) {
  const uint8_t *pgb = p.gb, *pb = p.b;
  const uint8_t *cgr = c.gr, *cr = c.r, *cb = c.b, *cgb = c.gb;
  const uint8_t *ngr = n.gr, *nr = n.r;
  uint8_t *R0 = o.r0, *G0 = o.g0, *B0 = o.b0, *R1 = o.r1, *G1 = o.g1, *B1 = o.b1;
  for (int q = 1; q < qw - 1; ++q) {
    const int x = 2 * q;
    const uint32_t gr = cgr[q], gr1 = cgr[q + 1], r = cr[q], rl = cr[q - 1];
    const uint32_t b = cb[q], b1 = cb[q + 1], gb = cgb[q], gbl = cgb[q - 1];
    const uint32_t ugb = pgb[q], ugbl = pgb[q - 1], ub = pb[q], ub1 = pb[q + 1];
    const uint32_t dgr = ngr[q], dgr1 = ngr[q + 1], dr = nr[q], drl = nr[q - 1];
    // Gr site
    G0[x] = static_cast<uint8_t>(Div5(gr + ugbl + ugb + gbl + gb));
    R0[x] = static_cast<uint8_t>((rl + r) >> 1);
    B0[x] = static_cast<uint8_t>((ub + b) >> 1);
    // R site
    R0[x + 1] = static_cast<uint8_t>(r);
    G0[x + 1] = static_cast<uint8_t>((((gr + gr1) >> 1) + ((ugb + gb) >> 1)) >> 1);
    B0[x + 1] = static_cast<uint8_t>((ub + ub1 + b + b1) >> 2);
    // B site
    B1[x] = static_cast<uint8_t>(b);
    G1[x] = static_cast<uint8_t>((((gbl + gb) >> 1) + ((gr + dgr) >> 1)) >> 1);
    R1[x] = static_cast<uint8_t>((rl + r + drl + dr) >> 2);
    // Gb site
    G1[x + 1] = static_cast<uint8_t>(Div5(gb + gr + gr1 + dgr + dgr1));
    B1[x + 1] = static_cast<uint8_t>((b + b1) >> 1);
    R1[x + 1] = static_cast<uint8_t>((r + dr) >> 1);
  }
}

// Contrast in YUV about the site's mean, for pixels x0..x1-1 of one row whose even
// columns are site0 and odd columns site1.
void ContrastInner(const ColorJob& j, uint8_t* R, uint8_t* G, uint8_t* B, int x0, int x1, int site0, int site1) {
  const int32_t* maps[2] = {j.lumaMap[site0], j.lumaMap[site1]};
  for (int x = x0; x < x1; ++x) {
    const int32_t r = R[x], g = G[x], b = B[x];
    const int32_t y = (150 * g + 76 * r + 29 * b) >> 8;
    const int32_t u = (111 * b - 37 * r - 74 * g) >> 8;
    const int32_t v = (157 * r - 131 * g - 26 * b) >> 8;
    const int32_t yp = maps[x & 1][y];
    R[x] = static_cast<uint8_t>(std::clamp(yp + ((292 * v) >> 8), 0, 255));
    G[x] = static_cast<uint8_t>(std::clamp(yp - ((149 * v + 101 * u) >> 8), 0, 255));
    B[x] = static_cast<uint8_t>(std::clamp(yp + ((520 * u) >> 8), 0, 255));
  }
}

void ContrastBorder(const ColorJob& j, uint8_t* R, uint8_t* G, uint8_t* B, int x0, int x1) {
  for (int x = x0; x < x1; ++x) {
    R[x] = j.channelMap[kSiteR][R[x]];
    G[x] = j.channelMap[kSiteG][G[x]];
    B[x] = j.channelMap[kSiteB][B[x]];
  }
}

// Converts output row pairs [first, last) with its own line buffer (at least
// ColorBufferBytes). Row pairs just outside the band are processed again as needed,
// so bands give the same result as one pass when the input is not written.
size_t ColorBufferBytes(int width) {
  const size_t qw = static_cast<size_t>(width / 2);
  return (kProcessedSlots + kSharpenedSlots) * 4 * qw + 6 * static_cast<size_t>(width);
}

void RunColorBand(const ColorJob& j, int first, int last, uint8_t* buffer) {
  const size_t qw = static_cast<size_t>(j.qw);
  auto slot = [&](uint8_t* base, int i) {
    uint8_t* s = base + static_cast<size_t>(i) * 4 * qw;
    return Planes{s, s + qw, s + 2 * qw, s + 3 * qw};
  };
  uint8_t* processedBase = buffer;
  uint8_t* sharpenedBase = buffer + kProcessedSlots * 4 * qw;
  uint8_t* rows = sharpenedBase + kSharpenedSlots * 4 * qw;
  const size_t w = static_cast<size_t>(j.width);
  const RgbRows o{rows, rows + w, rows + 2 * w, rows + 3 * w, rows + 4 * w, rows + 5 * w};

  int nextProcessed = std::max(0, first - (j.sharpOn ? 2 : 1));
  int nextSharpened = std::max(0, first - 1);
  auto processed = [&](int rp) { return slot(processedBase, rp % kProcessedSlots); };
  auto ensureProcessed = [&](int upTo) {
    for (; nextProcessed <= upTo; ++nextProcessed) {
      const int rp = nextProcessed;
      if (j.repair && rp >= 1 && rp <= j.qh - 2 && j.qw >= 3) {
        for (int y = 2 * rp; y < 2 * rp + 2; ++y) {
          if (j.twelveBit) {
            uint16_t* row = j.in16 + static_cast<size_t>(y) * w;
            RepairHotRow(row, row - 2 * w, row + 2 * w, 2, j.width - 2, 2);
          } else {
            uint8_t* row = j.in8 + static_cast<size_t>(y) * w;
            RepairHotRow(row, row - 2 * w, row + 2 * w, 2, j.width - 2, 2);
          }
        }
      }
      j.process(j, rp, processed(rp));
    }
  };
  // The planes demosaicing reads: sharpened for inner row pairs when sharpening is on.
  auto sharpened = [&](int rp) {
    const bool inner = rp >= 1 && rp <= j.qh - 2 && j.qw >= 3;
    if (!j.sharpOn || !inner) {
      ensureProcessed(rp);
      return processed(rp);
    }
    const Planes dst = slot(sharpenedBase, rp % kSharpenedSlots);
    for (; nextSharpened <= rp; ++nextSharpened) {
      const int s = nextSharpened;
      if (s < 1 || s > j.qh - 2) continue;
      ensureProcessed(s + 1);
      const Planes u = processed(s - 1), m = processed(s), d = processed(s + 1);
      const Planes t = slot(sharpenedBase, s % kSharpenedSlots);
      SharpenPlane(u.gr, m.gr, d.gr, t.gr, j.qw, j.sharp);
      SharpenPlane(u.r, m.r, d.r, t.r, j.qw, j.sharp);
      SharpenPlane(u.b, m.b, d.b, t.b, j.qw, j.sharp);
      SharpenPlane(u.gb, m.gb, d.gb, t.gb, j.qw, j.sharp);
    }
    return dst;
  };

  for (int rp = first; rp < last; ++rp) {
    const bool innerRow = rp >= 1 && rp <= j.qh - 2 && j.qw >= 3;
    if (innerRow) {
      // Order matters: the next row pair may displace the oldest processed slot.
      const Planes n = sharpened(rp + 1);
      const Planes c = sharpened(rp);
      const Planes p = sharpened(rp - 1);
      DemosaicInner(p, c, n, j.qw, o);
      BorderQuartet(c, 0, o);
      BorderQuartet(c, j.qw - 1, o);
    } else {
      const Planes c = sharpened(rp);
      for (int q = 0; q < j.qw; ++q) BorderQuartet(c, q, o);
    }
    if (j.contrastOn) {
      if (innerRow) {
        const int x1 = j.width - 2;
        ContrastInner(j, o.r0, o.g0, o.b0, 2, x1, kSiteG, kSiteR);
        ContrastInner(j, o.r1, o.g1, o.b1, 2, x1, kSiteB, kSiteG);
        ContrastBorder(j, o.r0, o.g0, o.b0, 0, 2);
        ContrastBorder(j, o.r1, o.g1, o.b1, 0, 2);
        ContrastBorder(j, o.r0, o.g0, o.b0, x1, j.width);
        ContrastBorder(j, o.r1, o.g1, o.b1, x1, j.width);
      } else {
        ContrastBorder(j, o.r0, o.g0, o.b0, 0, j.width);
        ContrastBorder(j, o.r1, o.g1, o.b1, 0, j.width);
      }
    }
    const size_t stride = w * static_cast<size_t>(j.outBpp);
    const int y0 = j.flip ? j.height - 1 - 2 * rp : 2 * rp;
    const int y1 = j.flip ? y0 - 1 : y0 + 1;
    j.pack(o.r0, o.g0, o.b0, j.width, j.out + static_cast<size_t>(y0) * stride);
    j.pack(o.r1, o.g1, o.b1, j.width, j.out + static_cast<size_t>(y1) * stride);
  }
}

}  // namespace

void CameraISP::ConvertBayerToColor(const FrameHead& inHead, uint8_t* inData, const FrameHead& outHead,
                                    uint8_t* outData, int32_t gainR, int32_t gainG, int32_t gainB,
                                    bool twelveBit) {
  const OutputFormat fmt = ParseOutputFormat(outHead.mMediaType);
  const FrameSetup f = MakeFrameSetup(true, fmt.mBytesPerPixel, gainR, gainG, gainB);
  if (f.mMonoSensor) {
    ConvertBayerToColorMonoSensor(inHead, inData, outHead, outData, f, twelveBit);
    return;
  }
  ColorJob j;
  j.isp = this;
  j.width = inHead.mWidth;
  j.height = inHead.mHeight;
  j.qw = j.width / 2;
  j.qh = j.height / 2;
  j.twelveBit = twelveBit;
  if (twelveBit) {
    j.in16 = reinterpret_cast<uint16_t*>(inData);
  } else {
    j.in8 = inData;
  }
  j.repair = mActive.mDeadPixel == 1;
  j.sharpOn = f.mSharpOn;
  j.sharp = f.mSharp;
  j.matrix = f.mMatrix;
  j.gainR = f.mGainR;
  j.gainG = f.mGainG;
  j.gainB = f.mGainB;
  j.comp = f.mComp;
  const IdentityLookups& id = Identity();
  for (int ch = 0; ch < 3; ++ch) {
    j.lut8[ch] = f.mLutOn ? mLookups.mLut8[ch] : id.mLut8;
    j.lut12to8[ch] = f.mLutOn ? mLookups.mLut12To8[ch] : id.mLut12To8;
  }
  if (twelveBit) {
    if (f.mNeutral) {
      j.process = f.mLutOn ? ProcessPair12<true, true> : ProcessPair12<true, false>;
    } else {
      j.process = f.mLutOn ? ProcessPair12<false, true> : ProcessPair12<false, false>;
    }
  } else if (f.mNeutral) {
    j.process = f.mLutOn ? ProcessPair8<true, true> : ProcessPair8<true, false>;
  } else {
    j.process = f.mLutOn ? ProcessPair8<false, true> : ProcessPair8<false, false>;
  }
  j.contrastOn = f.mContrast != 50;
  if (j.contrastOn) {
    const int32_t means[3] = {f.mMeanG, f.mMeanR, f.mMeanB};
    for (int site = 0; site < 3; ++site) {
      for (int v = 0; v < 256; ++v) {
        const double c = ContrastValue(v, means[site], f.mContrast);
        j.lumaMap[site][v] = static_cast<int32_t>(std::clamp(c, -65536.0, 65536.0));
        j.channelMap[site][v] = static_cast<uint8_t>(ClampedContrast(v, means[site], f.mContrast, 255));
      }
    }
  }
  j.outBpp = fmt.mBytesPerPixel;
  j.pack = SelectRgbPacker(fmt.mBytesPerPixel, fmt.mKind == OutputKind::Bgr, !f.mColorOut, mActive.mMirror == 1);
  j.out = outData;
  j.flip = mActive.mFlip == 1;

  const size_t need = ColorBufferBytes(j.width);
  if (mLineBuffer.size() < need) mLineBuffer.resize(need);
  RunColorBand(j, 0, j.qh, mLineBuffer.data());
}
