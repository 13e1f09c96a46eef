// CameraISP: Bayer GRBG8/12 to Bayer GRBG8/12. The host gets raw data with the camera's
// processing applied sample by sample: sharpening, colour pipeline, tone curve and
// contrast. Mirror, flip and hot-pixel repair do not apply; the layout stays the input's.
#include <algorithm>
#include <cmath>

#include "control/isp/camera_isp.h"
#include "control/isp/isp_frame.h"
#include "control/isp/isp_kernels.h"

using namespace qz::isp;

namespace {

// Converts a GRBG Bayer frame between 8-bit and 12-bit samples while keeping the mosaic layout,
// processing one 2×2 quartet (Gr, R, B, Gb) at a time. ConvertBayerToBayer first builds three
// per-channel maps in mLineBuffer that fold together the tone table, the contrast and the
// bit-depth scaling. It then fills a RawJob typed for the chosen depths, and Dispatch selects the
// Neutral variant. RunRaw walks the row pairs and decides which quartets get sharpened.
// RunRawRowPair reads each quartet, then either caps it or runs PipelineQuartet, and writes it out
// through the maps.
template <typename In, typename Out, int32_t Cap>
struct RawJob {
  const In* in = nullptr;
  Out* out = nullptr;
  // qw and qh count quartets (width/2, height/2), so an odd final column or row is never written.
  int width = 0, qw = 0, qh = 0;
  int32_t sharp = 0;  // strength s; sharpening when >= 1
  const int32_t* matrix = nullptr;
  int32_t gainR = 100, gainG = 100, gainB = 100, comp = 100;
  // Tone curve, contrast and output scale in one map per channel (R, G, B), indexed by
  // the pipeline's result.
  const uint16_t* map[3] = {};
};

template <typename In>
inline int32_t Sample(const In* p) {
  // 12-bit samples are limited to 4095, so every value stays inside the 4096-entry map once
  // capped.
  if constexpr (sizeof(In) == 1) {
    return *p;
  } else {
    return std::min<int32_t>(*p, 4095);
  }
}

// v + (((v - A8) x s) >> 7) with A8 the mean of the eight same-colour neighbours.
template <typename In>
inline int32_t SharpenSample(const In* p, ptrdiff_t w, int32_t s) {
  const int32_t v = Sample(p);
  // A step of 2 in x or y lands on the same Bayer colour, so this reads two samples of margin on
  // every side; RunRaw only calls it on interior quartets.
  const int32_t a8 = (Sample(p - 2 * w - 2) + Sample(p - 2 * w) + Sample(p - 2 * w + 2) + Sample(p - 2) +
                      Sample(p + 2) + Sample(p + 2 * w - 2) + Sample(p + 2 * w) + Sample(p + 2 * w + 2)) >>
                     3;
  // Example: v=200, a8=180, s=64 gives 200 + ((20·64)>>7) = 210.
  return std::clamp(v + (((v - a8) * s) >> 7), 0, kMaxSample);
}

template <typename In, typename Out, int32_t Cap, bool Sharpen, bool Neutral>
void RunRawRowPair(const RawJob<In, Out, Cap>& j, int rp, int q0, int q1) {
  const ptrdiff_t w = j.width;
  // Row pair rp covers rows 2rp and 2rp+1, with G,R on the first row and B,G on the second, as
  // GRBG requires.
  const In* row0 = j.in + static_cast<size_t>(2 * rp) * j.width;
  const In* row1 = row0 + w;
  Out* o0 = j.out + static_cast<size_t>(2 * rp) * j.width;
  Out* o1 = o0 + w;
  const uint16_t *mr = j.map[0], *mg = j.map[1], *mb = j.map[2];
  for (int q = q0; q < q1; ++q) {
    const int x = 2 * q;
    int32_t gr, r, b, gb;
    if constexpr (Sharpen) {
      gr = SharpenSample(row0 + x, w, j.sharp);
      r = SharpenSample(row0 + x + 1, w, j.sharp);
      b = SharpenSample(row1 + x, w, j.sharp);
      gb = SharpenSample(row1 + x + 1, w, j.sharp);
    } else {
      gr = Sample(row0 + x);
      r = Sample(row0 + x + 1);
      b = Sample(row1 + x);
      gb = Sample(row1 + x + 1);
    }
    // With Neutral set the pipeline is skipped, and samples are only capped so they index the map
    // within its cap+1 entries.
    if constexpr (Neutral) {
      gr = std::min(gr, Cap), r = std::min(r, Cap), b = std::min(b, Cap), gb = std::min(gb, Cap);
    } else {
      PipelineQuartet<Cap>(r, gr, gb, b, j.matrix, j.gainR, j.gainG, j.gainB, j.comp);
    }
    // Both greens go through map[1]; R uses map[0] and B uses map[2].
    o0[x] = static_cast<Out>(mg[gr]);
    o0[x + 1] = static_cast<Out>(mr[r]);
    o1[x] = static_cast<Out>(mb[b]);
    o1[x + 1] = static_cast<Out>(mg[gb]);
  }
}

template <typename In, typename Out, int32_t Cap, bool Neutral>
void RunRaw(const RawJob<In, Out, Cap>& j) {
  // At least 3×3 quartets are needed for any quartet to have its full same-colour ring inside the
  // frame.
  const bool sharpen = j.sharp >= 1 && j.qw >= 3 && j.qh >= 3;
  for (int rp = 0; rp < j.qh; ++rp) {
    // The first and last row pairs and the first and last quartet columns are copied unsharpened,
    // because their neighbours would fall outside the image.
    if (sharpen && rp >= 1 && rp <= j.qh - 2) {
      RunRawRowPair<In, Out, Cap, false, Neutral>(j, rp, 0, 1);
      RunRawRowPair<In, Out, Cap, true, Neutral>(j, rp, 1, j.qw - 1);
      RunRawRowPair<In, Out, Cap, false, Neutral>(j, rp, j.qw - 1, j.qw);
    } else {
      RunRawRowPair<In, Out, Cap, false, Neutral>(j, rp, 0, j.qw);
    }
  }
}

template <typename In, typename Out, int32_t Cap>
void Dispatch(RawJob<In, Out, Cap>& j, bool neutral) {
  if (neutral) {
    RunRaw<In, Out, Cap, true>(j);
  } else {
    RunRaw<In, Out, Cap, false>(j);
  }
}

}  // namespace

void CameraISP::ConvertBayerToBayer(const FrameHead& inHead, const uint8_t* inData, const FrameHead& /*outHead*/,
                                    uint8_t* outData, int32_t gainR, int32_t gainG, int32_t gainB, bool inTwelve,
                                    bool outTwelve) {
  const FrameSetup f = MakeFrameSetup(false, 0, gainR, gainG, gainB);
  const int32_t cap = inTwelve ? 4095 : 255;
  // pivot is the midpoint that contrast stretches around.
  const int32_t pivot = inTwelve ? 2048 : 128;
  // Maps from the pipeline's result to the output sample, per channel.
  const size_t entries = static_cast<size_t>(cap) + 1;
  // mLineBuffer is reused as scratch for the three maps and only ever grows.
  if (mLineBuffer.size() < 3 * entries * sizeof(uint16_t)) mLineBuffer.resize(3 * entries * sizeof(uint16_t));
  uint16_t* maps = reinterpret_cast<uint16_t*>(mLineBuffer.data());
  for (int ch = 0; ch < 3; ++ch) {
    for (int32_t v = 0; v <= cap; ++v) {
      int32_t t = v;
      if (f.mLutOn) t = inTwelve ? mLookups.mLut12[ch][v] : mLookups.mLut8[ch][v];
      // A contrast of 50 is the identity. Example (8-bit): t=200 and contrast 75 give
      // trunc(72·75/50 + 128) = 236, which is then clamped to [0, cap].
      if (f.mContrast != 50) {
        const double c = std::trunc(static_cast<double>(t - pivot) * f.mContrast / 50.0 + pivot);
        t = !(c > 0.0) ? 0 : c >= cap ? cap : static_cast<int32_t>(c);
      }
      // Depth change: 8→12 multiplies by 16 (255→4080), and 12→8 shifts right by 4 (4095→255).
      if (!inTwelve && outTwelve) t *= 16;
      if (inTwelve && !outTwelve) t >>= 4;
      maps[ch * entries + v] = static_cast<uint16_t>(t);
    }
  }
  const bool neutral = f.mNeutral;
  // Generic lambda, so the same setup serves every RawJob instantiation; the input and output
  // pointers are set afterwards per type.
  auto fill = [&](auto& j) {
    j.width = inHead.mWidth;
    j.qw = inHead.mWidth / 2;
    j.qh = inHead.mHeight / 2;
    j.sharp = f.mSharp;
    j.matrix = f.mMatrix;
    j.gainR = f.mGainR;
    j.gainG = f.mGainG;
    j.gainB = f.mGainB;
    j.comp = f.mComp;
    for (int ch = 0; ch < 3; ++ch) j.map[ch] = maps + ch * entries;
  };
  // The four depth combinations choose the element types and Cap; the output layout matches the
  // input, so outHead is not read.
  if (!inTwelve && !outTwelve) {
    RawJob<uint8_t, uint8_t, 255> j;
    fill(j);
    j.in = inData;
    j.out = outData;
    Dispatch(j, neutral);
  } else if (!inTwelve) {
    RawJob<uint8_t, uint16_t, 255> j;
    fill(j);
    j.in = inData;
    j.out = reinterpret_cast<uint16_t*>(outData);
    Dispatch(j, neutral);
  } else if (outTwelve) {
    RawJob<uint16_t, uint16_t, 4095> j;
    fill(j);
    j.in = reinterpret_cast<const uint16_t*>(inData);
    j.out = reinterpret_cast<uint16_t*>(outData);
    Dispatch(j, neutral);
  } else {
    RawJob<uint16_t, uint8_t, 4095> j;
    fill(j);
    j.in = reinterpret_cast<const uint16_t*>(inData);
    j.out = outData;
    Dispatch(j, neutral);
  }
}
