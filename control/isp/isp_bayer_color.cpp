// CameraISP: Bayer GRBG8 and GRBG12 to colour (RGB8, BGR8, RGBA8, BGRA8) or grey.
//
// The frame is read one row pair (one row of quartets) at a time. Each row pair is
// split into four planes (Gr, R, B, Gb), one byte per quartet, after the colour
// pipeline and the tone curve; sharpening and demosaicing then work on these planes,
// where the same-colour neighbours are adjacent, so the inner loops are plain
// sequential loops without branches. Rings of a few row pairs keep the working set in
// the cache: the input is read once and the output written once.
//
// Where the processor has them, the vector kernels (isp_simd.h) do the pipeline's
// arithmetic, the sharpening, the demosaicing, the contrast and the packing; the plain
// loops here do the rest of each row (its border quartets and the columns after the
// last whole vector) and everything on processors without them.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "control/isp/camera_isp.h"
#include "control/isp/isp_frame.h"
#include "control/isp/isp_kernels.h"
#include "control/isp/isp_simd.h"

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
static_assert(std::endian::native == std::endian::little, "pixels are packed as little-endian words");

struct Planes {
  uint8_t* gr;
  uint8_t* r;
  uint8_t* b;
  uint8_t* gb;
};

struct HalfRow;
// Writes quartets q0 .. q1 - 1 of one output row (qw quartets wide) from its two half rows.
using PackFn = void (*)(const HalfRow&, const HalfRow&, int q0, int q1, int qw, uint8_t*);

constexpr int kProcessedSlots = 4;
constexpr int kSharpenedSlots = 3;

// Everything a band of row pairs needs; the frame-wide values are fixed before the
// first row pair.
struct ColorJob {
  const CameraISP* isp = nullptr;
  uint8_t* in8 = nullptr;  // the input frame, 8-bit
  uint16_t* in16 = nullptr;  // the input frame, 12-bit
  const void* in = nullptr;
  int width = 0, height = 0, qw = 0, qh = 0;
  bool twelveBit = false;
  bool repair = false;  // hot pixels are repaired in the input as the rows are read
  // Hot pixels are repaired into each band's own rows, the input left as it is, and
  // each band keeps the samples it changed.
  bool repairPrivate = false;
  bool sharpOn = false;
  int32_t sharp = 0;
  bool contrastOn = false;
  // Row-pair processing step chosen once per frame: reads the row pair's two rows
  // (the second one row after the first) and returns how many quartets its vector
  // kernel did.
  int (*process)(const ColorJob&, const void*, Planes, int16_t*) = nullptr;
  bool pipelineOn = false;  // the step runs the colour pipeline (not a plain copy)
  const int32_t* matrix = nullptr;
  const int32_t* gain[3] = {};  // R, G, B: gain maps of the sample
  const uint8_t* post[3] = {};  // R, G, B: compensation, clamp and curve of matrix result + 1
  int32_t gainValue[3] = {100, 100, 100};
  // Contrast: the luma map about the luma of the channel means (one pivot for every
  // site, so a smooth picture stays smooth whatever the gains made of the channel
  // means), the same clamped to -512 .. 767 for the vector kernel (the offsets of U and
  // V are within 226, so the clamp changes no result), and per-channel maps for border
  // pixels.
  int32_t lumaMap[256] = {};
  int16_t lumaMap16[256] = {};
  uint8_t channelMap[3][256] = {};
  PackFn pack = nullptr;
  // Vector kernels and the pixel layout they write; null when the plain loops do all.
  const SimdKernels* simd = nullptr;
  int simdLayout = 0;
  const SimdKernels* kernels = nullptr;  // the active level's, whatever the layout
  uint8_t* out = nullptr;
  int outBpp = 0;
  bool flip = false;
  // Quartets per stage the vector kernels did, and all quartets per stage.
  std::atomic<uint64_t>* useVector = nullptr;
  std::atomic<uint64_t>* useTotal = nullptr;
};

using Stage = CameraISP::KernelUse::Stage;

// A band's counts of which quartets went through vector kernels, added to the frame's
// when the band ends.
struct BandUse {
  uint64_t vector[Stage::kStages] = {};
  uint64_t total[Stage::kStages] = {};
  void Add(Stage s, int vectorQuartets, int quartets) {
    vector[s] += static_cast<uint64_t>(std::max(vectorQuartets, 0));
    total[s] += static_cast<uint64_t>(std::max(quartets, 0));
  }
  void Publish(const ColorJob& j) const {
    if (j.useVector == nullptr) return;
    for (int i = 0; i < Stage::kStages; ++i) {
      j.useVector[i].fetch_add(vector[i], std::memory_order_relaxed);
      j.useTotal[i].fetch_add(total[i], std::memory_order_relaxed);
    }
  }
};

enum { kSiteG = 0, kSiteR = 1, kSiteB = 2 };

// The row pair's quartets into the four planes, without any processing: 8-bit samples
// as they are, 12-bit samples reduced to 8 bits.
template <typename In, int Shift>
QZ_ISP_HOT int ProcessCopy(const ColorJob& j, const void* pair, Planes d, int16_t*) {
  const In* row0 = static_cast<const In*>(pair);
  const In* row1 = row0 + j.width;
  const int qw = j.qw;
  uint8_t* __restrict dgr = d.gr;
  uint8_t* __restrict dr = d.r;
  uint8_t* __restrict db = d.b;
  uint8_t* __restrict dgb = d.gb;
  constexpr int32_t kMax = (255 << Shift) | ((1 << Shift) - 1);
  QZ_ISP_NO_ALIAS
  for (int q = 0; q < qw; ++q) {
    dgr[q] = static_cast<uint8_t>(std::min<int32_t>(row0[2 * q], kMax) >> Shift);
    dr[q] = static_cast<uint8_t>(std::min<int32_t>(row0[2 * q + 1], kMax) >> Shift);
    db[q] = static_cast<uint8_t>(std::min<int32_t>(row1[2 * q], kMax) >> Shift);
    dgb[q] = static_cast<uint8_t>(std::min<int32_t>(row1[2 * q + 1], kMax) >> Shift);
  }
  return 0;
}

// The colour pipeline and the tone curve through per-frame tables: the gains as maps
// of the sample (R and B capped, G not yet, as the G mean needs the uncapped values),
// the matrix as arithmetic, and brightness compensation, clamp and curve as one map of
// the matrix result. Gives exactly PipelineQuartet followed by the curve.
template <typename In, int Shift, int32_t Cap>
QZ_ISP_HOT int ProcessTables(const ColorJob& j, const void* pair, Planes d, int16_t*) {
  const In* row0 = static_cast<const In*>(pair);
  const In* row1 = row0 + j.width;
  const int qw = j.qw;
  const int32_t *tr = j.gain[0], *tg = j.gain[1], *tb = j.gain[2];
  const uint8_t *pr = j.post[0], *pg = j.post[1], *pb = j.post[2];
  const int32_t m0 = j.matrix[0], m1 = j.matrix[1], m2 = j.matrix[2], m3 = j.matrix[3], m4 = j.matrix[4];
  const int32_t m5 = j.matrix[5], m6 = j.matrix[6], m7 = j.matrix[7], m8 = j.matrix[8];
  uint8_t* __restrict dgr = d.gr;
  uint8_t* __restrict dr = d.r;
  uint8_t* __restrict db = d.b;
  uint8_t* __restrict dgb = d.gb;
  constexpr int32_t kInMax = sizeof(In) == 1 ? 255 : 4095;
  auto post = [](const uint8_t* t, int32_t v) { return t[std::clamp(v, -1, Cap + 1) + 1]; };
  for (int q = 0; q < qw; ++q) {
    const int32_t R = tr[std::min<int32_t>(row0[2 * q + 1], kInMax) >> Shift];
    const int32_t gr0 = tg[std::min<int32_t>(row0[2 * q], kInMax) >> Shift];
    const int32_t gb0 = tg[std::min<int32_t>(row1[2 * q + 1], kInMax) >> Shift];
    const int32_t B = tb[std::min<int32_t>(row1[2 * q], kInMax) >> Shift];
    const int32_t gm = std::min((gr0 + gb0) >> 1, Cap);
    const int32_t gr = std::min(gr0, Cap), gb = std::min(gb0, Cap);
    const int32_t mr = m3 * R + m5 * B;
    dr[q] = post(pr, (m0 * R + m1 * gm + m2 * B) >> 8);
    dgr[q] = post(pg, (mr + m4 * gr) >> 8);
    dgb[q] = post(pg, (mr + m4 * gb) >> 8);
    db[q] = post(pb, (m6 * R + m7 * gm + m8 * B) >> 8);
  }
  return 0;
}

// The same pipeline with its arithmetic vectorised into a scratch row (the matrix result
// clamped to the range the map covers), and only the map lookups done one by one. At 8
// bits inside, when the gains are at most 256 and the matrix coefficients fit 16 bits
// (the usual case), every intermediate fits 16-bit lanes (U, S); at 12 bits inside,
// 32-bit lanes hold them for every gain and coefficient the set-up lets through.
constexpr int32_t kNarrowMaxGain = 256;
template <typename In, int Shift, int32_t Cap, typename U, typename S>
QZ_ISP_HOT int ProcessVector(const ColorJob& j, const void* pair, Planes d, int16_t* scratch) {
  const In* row0 = static_cast<const In*>(pair);
  const In* row1 = row0 + j.width;
  const int qw = j.qw;
  const U gR = static_cast<U>(j.gainValue[0]), gG = static_cast<U>(j.gainValue[1]);
  const U gB = static_cast<U>(j.gainValue[2]);
  S m[9];
  for (int i = 0; i < 9; ++i) m[i] = static_cast<S>(j.matrix[i]);
  const S m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7], m8 = m[8];
  int16_t* __restrict sr = scratch;
  int16_t* __restrict sgr = scratch + qw;
  int16_t* __restrict sgb = scratch + 2 * qw;
  int16_t* __restrict sb = scratch + 3 * qw;
  auto sample = [](In v) { return static_cast<U>(std::min<int32_t>(v, sizeof(In) == 1 ? 255 : 4095) >> Shift); };
  auto gain = [](U g, U v) { return static_cast<U>(static_cast<U>(g * v) / 100); };
  auto clampIndex = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -1, Cap + 1)); };
  int q0 = 0;
  if constexpr (sizeof(In) == 1 && sizeof(S) == 2) {
    if (j.kernels != nullptr) {
      q0 = j.kernels->pipelineRowPair8(reinterpret_cast<const uint8_t*>(row0), reinterpret_cast<const uint8_t*>(row1),
                                       qw, j.gainValue, j.matrix, sr, sgr, sgb, sb);
    }
  } else if constexpr (sizeof(In) == 2 && Shift == 0 && Cap == 4095 && sizeof(S) == 4) {
    if (j.kernels != nullptr) {
      q0 =
          j.kernels->pipelineRowPair12(reinterpret_cast<const uint16_t*>(row0), reinterpret_cast<const uint16_t*>(row1),
                                       qw, j.gainValue, j.matrix, sr, sgr, sgb, sb);
    }
  }
  QZ_ISP_NO_ALIAS
  for (int q = q0; q < qw; ++q) {
    const U r = sample(row0[2 * q + 1]), gr = sample(row0[2 * q]);
    const U gb = sample(row1[2 * q + 1]), b = sample(row1[2 * q]);
    const S R = static_cast<S>(std::min<U>(gain(gR, r), Cap));
    const U gr0 = gain(gG, gr), gb0 = gain(gG, gb);
    const S B = static_cast<S>(std::min<U>(gain(gB, b), Cap));
    const S Gm = static_cast<S>(std::min<U>(static_cast<U>((gr0 + gb0) >> 1), Cap));
    const S Gr = static_cast<S>(std::min<U>(gr0, Cap)), Gb = static_cast<S>(std::min<U>(gb0, Cap));
    sr[q] = clampIndex((m0 * R + m1 * Gm + m2 * B) >> 8);
    sgr[q] = clampIndex((m3 * R + m4 * Gr + m5 * B) >> 8);
    sgb[q] = clampIndex((m3 * R + m4 * Gb + m5 * B) >> 8);
    sb[q] = clampIndex((m6 * R + m7 * Gm + m8 * B) >> 8);
  }
  const uint8_t *pr = j.post[0], *pg = j.post[1], *pb = j.post[2];
  for (int q = 0; q < qw; ++q) {
    d.r[q] = pr[sr[q] + 1];
    d.gr[q] = pg[sgr[q] + 1];
    d.gb[q] = pg[sgb[q] + 1];
    d.b[q] = pb[sb[q] + 1];
  }
  return q0;
}

// Same-colour 3 x 3 sharpening of quartets q0 .. qw - 2 of one plane of an inner row
// pair. With a strength of at most 128 every intermediate fits 16 bits.
template <typename Acc>
void SharpenPlaneT(const uint8_t* __restrict up, const uint8_t* __restrict mid, const uint8_t* __restrict down,
                   uint8_t* __restrict dst, int q0, int qw, int32_t strength) {
  const Acc s = static_cast<Acc>(strength);
  for (int q = q0; q < qw - 1; ++q) {
    const uint16_t sum = static_cast<uint16_t>(up[q - 1] + up[q] + up[q + 1] + mid[q - 1] + mid[q] + mid[q + 1] +
                                               down[q - 1] + down[q] + down[q + 1]);
    const Acc x = mid[q];
    const Acc diff = static_cast<Acc>(x - static_cast<Acc>(Div9(sum)));
    const Acc v = static_cast<Acc>(x + static_cast<Acc>(static_cast<Acc>(diff * s) / 100));
    dst[q] = static_cast<uint8_t>(std::clamp<Acc>(v, 0, 255));
  }
}

// The whole plane; the outer quartet columns keep their values. Returns how many
// quartets the vector kernel did.
int SharpenPlane(const ColorJob& j, const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* dst) {
  const int qw = j.qw;
  const int32_t s = j.sharp;
  dst[0] = mid[0];
  dst[qw - 1] = mid[qw - 1];
  if (s < -128 || s > 128) {
    SharpenPlaneT<int32_t>(up, mid, down, dst, 1, qw, s);
    return 0;
  }
  const int q = j.kernels != nullptr ? j.kernels->sharpenRow(up, mid, down, 1, qw - 1, s, dst) : 1;
  SharpenPlaneT<int16_t>(up, mid, down, dst, q, qw, s);
  return q - 1;
}

// One output row pair as four half rows: the pixels at even and at odd columns of each
// row, each as planar R, G, B with one entry per quartet. Every loop below then reads
// and writes contiguous bytes; the packer interleaves them into the output pixels.
struct HalfRow {
  uint8_t *r, *g, *b;
};
struct RowPair {
  HalfRow e0, o0, e1, o1;  // row y even / odd columns, row y+1 even / odd columns
};

// Border quartets are not interpolated: all four pixels take the quartet's R and B; the
// G sites keep their own G and the R and B sites take the mean of the two.
inline void BorderQuartet(const Planes& c, int q, const RowPair& o) {
  const uint8_t r = c.r[q], b = c.b[q], gr = c.gr[q], gb = c.gb[q];
  const uint8_t gm = static_cast<uint8_t>((gr + gb) >> 1);
  o.e0.r[q] = o.o0.r[q] = o.e1.r[q] = o.o1.r[q] = r;
  o.e0.b[q] = o.o0.b[q] = o.e1.b[q] = o.o1.b[q] = b;
  o.e0.g[q] = gr;
  o.o0.g[q] = gm;
  o.e1.g[q] = gm;
  o.o1.g[q] = gb;
}

// Bilinear demosaicing of inner quartets q0..q1-1 of a row pair (at most 1..qw-2); G at
// the G sites is the mean of the site and its four diagonal neighbours.
void DemosaicInner(const Planes& p, const Planes& c, const Planes& n, int q0, int q1, const RowPair& o) {
  const uint8_t* __restrict pgb = p.gb;
  const uint8_t* __restrict pb = p.b;
  const uint8_t* __restrict cgr = c.gr;
  const uint8_t* __restrict cr = c.r;
  const uint8_t* __restrict cb = c.b;
  const uint8_t* __restrict cgb = c.gb;
  const uint8_t* __restrict ngr = n.gr;
  const uint8_t* __restrict nr = n.r;
  uint8_t* __restrict gsR = o.e0.r;  // Gr site
  uint8_t* __restrict gsG = o.e0.g;
  uint8_t* __restrict gsB = o.e0.b;
  uint8_t* __restrict rsR = o.o0.r;  // R site
  uint8_t* __restrict rsG = o.o0.g;
  uint8_t* __restrict rsB = o.o0.b;
  uint8_t* __restrict bsR = o.e1.r;  // B site
  uint8_t* __restrict bsG = o.e1.g;
  uint8_t* __restrict bsB = o.e1.b;
  uint8_t* __restrict gbR = o.o1.r;  // Gb site
  uint8_t* __restrict gbG = o.o1.g;
  uint8_t* __restrict gbB = o.o1.b;
  QZ_ISP_NO_ALIAS
  for (int q = q0; q < q1; ++q) {
    const uint32_t gr = cgr[q], gr1 = cgr[q + 1], r = cr[q], rl = cr[q - 1];
    const uint32_t b = cb[q], b1 = cb[q + 1], gb = cgb[q], gbl = cgb[q - 1];
    const uint32_t ugb = pgb[q], ugbl = pgb[q - 1], ub = pb[q], ub1 = pb[q + 1];
    const uint32_t dgr = ngr[q], dgr1 = ngr[q + 1], dr = nr[q], drl = nr[q - 1];
    gsG[q] = static_cast<uint8_t>(Div5(gr + ugbl + ugb + gbl + gb));
    gsR[q] = static_cast<uint8_t>((rl + r) >> 1);
    gsB[q] = static_cast<uint8_t>((ub + b) >> 1);
    rsR[q] = static_cast<uint8_t>(r);
    rsG[q] = static_cast<uint8_t>((((gr + gr1) >> 1) + ((ugb + gb) >> 1)) >> 1);
    rsB[q] = static_cast<uint8_t>((ub + ub1 + b + b1) >> 2);
    bsB[q] = static_cast<uint8_t>(b);
    bsG[q] = static_cast<uint8_t>((((gbl + gb) >> 1) + ((gr + dgr) >> 1)) >> 1);
    bsR[q] = static_cast<uint8_t>((rl + r + drl + dr) >> 2);
    gbG[q] = static_cast<uint8_t>(Div5(gb + gr + gr1 + dgr + dgr1));
    gbB[q] = static_cast<uint8_t>((b + b1) >> 1);
    gbR[q] = static_cast<uint8_t>((r + dr) >> 1);
  }
}

// Contrast in YUV through the luma map, quartets q0..q1-1.
void ContrastInner(const HalfRow& h, const int32_t* lumaMap, int q0, int q1) {
  for (int q = q0; q < q1; ++q) {
    const int32_t r = h.r[q], g = h.g[q], b = h.b[q];
    const int32_t y = (150 * g + 76 * r + 29 * b) >> 8;
    const int32_t u = (111 * b - 37 * r - 74 * g) >> 8;
    const int32_t v = (157 * r - 131 * g - 26 * b) >> 8;
    const int32_t yp = lumaMap[y];
    h.r[q] = static_cast<uint8_t>(std::clamp(yp + ((292 * v) >> 8), 0, 255));
    h.g[q] = static_cast<uint8_t>(std::clamp(yp - ((149 * v + 101 * u) >> 8), 0, 255));
    h.b[q] = static_cast<uint8_t>(std::clamp(yp + ((520 * u) >> 8), 0, 255));
  }
}

// Border pixels: each channel about its own mean.
void ContrastBorder(const ColorJob& j, const HalfRow& h, int q0, int q1) {
  for (int q = q0; q < q1; ++q) {
    h.r[q] = j.channelMap[kSiteR][h.r[q]];
    h.g[q] = j.channelMap[kSiteG][h.g[q]];
    h.b[q] = j.channelMap[kSiteB][h.b[q]];
  }
}

// Writes one output row from its two half rows. Grey writes the luma
// (76 R + 150 G + 29 B) >> 8; 1- and 2-byte pixels always hold the luma.
template <int Bpp, bool Bgr, bool Grey, bool Mirror>
QZ_ISP_HOT void PackRow(const HalfRow& e, const HalfRow& o, int q0, int q1, int qw, uint8_t* __restrict dst) {
  const uint8_t* __restrict er = e.r;
  const uint8_t* __restrict eg = e.g;
  const uint8_t* __restrict eb = e.b;
  const uint8_t* __restrict orr = o.r;
  const uint8_t* __restrict og = o.g;
  const uint8_t* __restrict ob = o.b;
  const int width = 2 * qw;
  QZ_ISP_NO_ALIAS
  for (int q = q0; q < q1; ++q) {
    const int p0 = Mirror ? width - 1 - 2 * q : 2 * q;
    const int p1 = Mirror ? p0 - 1 : p0 + 1;
    if constexpr (Bpp == 4) {
      // Whole pixels as little-endian words.
      uint32_t w0, w1;
      if constexpr (Grey) {
        const uint32_t l0 = (76 * er[q] + 150 * eg[q] + 29 * eb[q]) >> 8;
        const uint32_t l1 = (76 * orr[q] + 150 * og[q] + 29 * ob[q]) >> 8;
        w0 = l0 * 0x010101u | 0xFF000000u;
        w1 = l1 * 0x010101u | 0xFF000000u;
      } else {
        const uint32_t c0 = Bgr ? eb[q] : er[q], c2 = Bgr ? er[q] : eb[q];
        const uint32_t d0 = Bgr ? ob[q] : orr[q], d2 = Bgr ? orr[q] : ob[q];
        w0 = c0 | uint32_t{eg[q]} << 8 | c2 << 16 | 0xFF000000u;
        w1 = d0 | uint32_t{og[q]} << 8 | d2 << 16 | 0xFF000000u;
      }
      std::memcpy(dst + 4 * p0, &w0, 4);
      std::memcpy(dst + 4 * p1, &w1, 4);
    } else if constexpr (Grey || Bpp <= 2) {
      const uint8_t l0 = static_cast<uint8_t>((76 * er[q] + 150 * eg[q] + 29 * eb[q]) >> 8);
      const uint8_t l1 = static_cast<uint8_t>((76 * orr[q] + 150 * og[q] + 29 * ob[q]) >> 8);
      if constexpr (Bpp == 1) {
        dst[p0] = l0;
        dst[p1] = l1;
      } else if constexpr (Bpp == 2) {
        StoreU16(dst + 2 * p0, l0);
        StoreU16(dst + 2 * p1, l1);
      } else {
        uint8_t* a = dst + Bpp * p0;
        uint8_t* b = dst + Bpp * p1;
        a[0] = a[1] = a[2] = l0;
        b[0] = b[1] = b[2] = l1;
        if constexpr (Bpp == 4) a[3] = b[3] = 255;
      }
    } else {
      uint8_t* a = dst + Bpp * p0;
      uint8_t* b = dst + Bpp * p1;
      a[0] = Bgr ? eb[q] : er[q];
      a[1] = eg[q];
      a[2] = Bgr ? er[q] : eb[q];
      if constexpr (Bpp == 4) a[3] = 255;
      b[0] = Bgr ? ob[q] : orr[q];
      b[1] = og[q];
      b[2] = Bgr ? orr[q] : ob[q];
      if constexpr (Bpp == 4) b[3] = 255;
    }
  }
}
PackFn SelectPacker(int bpp, bool bgr, bool grey, bool mirror) {
  static const PackFn table[4][2][2][2] = {
#define QZ_PACK_ROW(B)                                                          \
  {{{PackRow<B, false, false, false>, PackRow<B, false, false, true>},          \
    {PackRow<B, false, true, false>, PackRow<B, false, true, true>}},           \
   {{PackRow<B, true, false, false>, PackRow<B, true, false, true>},            \
    {PackRow<B, true, true, false>, PackRow<B, true, true, true>}}}
      QZ_PACK_ROW(1), QZ_PACK_ROW(2), QZ_PACK_ROW(3), QZ_PACK_ROW(4)
#undef QZ_PACK_ROW
  };
  return table[std::clamp(bpp, 1, 4) - 1][bgr][grey][mirror];
}

// The layout the vector kernels write for what SelectPacker chose, or -1 when only the
// plain loops write it (mirrored rows, 16-bit grey).
int SimdLayout(int bpp, bool bgr, bool grey, bool mirror) {
  if (mirror) return -1;
  PixelLayout l;
  switch (bpp) {
    case 1: l = PixelLayout::Grey1; break;
    case 3: l = grey ? PixelLayout::Grey3 : bgr ? PixelLayout::Bgr3 : PixelLayout::Rgb3; break;
    case 4: l = grey ? PixelLayout::Grey4 : bgr ? PixelLayout::Bgra4 : PixelLayout::Rgba4; break;
    default: return -1;
  }
  return static_cast<int>(l);
}

// One output row from its half rows: the vector kernel as far as whole vectors go, the
// plain loop for the rest.
inline int PackOutputRow(const ColorJob& j, const HalfRow& e, const HalfRow& o, uint8_t* dst) {
  int q = 0;
  if (j.simd != nullptr) q = j.simd->packHalfRows[j.simdLayout](e.r, e.g, e.b, o.r, o.g, o.b, 0, j.qw, dst);
  j.pack(e, o, q, j.qw, j.qw, dst);
  return q;
}

// Converts output row pairs [first, last) with its own line buffer (at least
// ColorBufferBytes). Row pairs just outside the band are processed again as needed,
// so bands give the same result as one pass when the input is not written.
size_t ColorBufferBytes(int width) {
  const size_t qw = static_cast<size_t>(width / 2);
  return (kProcessedSlots + kSharpenedSlots) * 4 * qw + 6 * static_cast<size_t>(width) +
         4 * qw * sizeof(int16_t) + alignof(int16_t);
}

// The hot-pixel repair of a mosaic row from the same-colour rows two above and two
// below; the two outer columns on either side stay as they are.
QZ_ISP_HOT void RepairMosaicRow(uint8_t* row, const uint8_t* up, const uint8_t* down, int width) {
  RepairHotRow(row, up, down, 2, width - 2, 2);
}
QZ_ISP_HOT void RepairMosaicRow(uint16_t* row, const uint16_t* up, const uint16_t* down, int width) {
  RepairHotRow(row, up, down, 2, width - 2, 2);
}

// The repair of input row y in place.
inline void RepairInputRow(const ColorJob& j, int y) {
  const size_t w = static_cast<size_t>(j.width);
  if (j.twelveBit) {
    uint16_t* row = j.in16 + static_cast<size_t>(y) * w;
    RepairMosaicRow(row, row - 2 * w, row + 2 * w, j.width);
  } else {
    uint8_t* row = j.in8 + static_cast<size_t>(y) * w;
    RepairMosaicRow(row, row - 2 * w, row + 2 * w, j.width);
  }
}

// A band's own repaired rows, after its line buffer (RepairBufferBytes more): a ring
// of four (row y at slot y & 3), four for finding the band's first repaired rows and
// a row of zeros.
constexpr int kRepairRows = 9;
size_t RepairBufferOffset(int width) { return (ColorBufferBytes(width) + 63) / 64 * 64; }
size_t RepairBufferBytes(int width) { return kRepairRows * 2 * static_cast<size_t>(width) + 64; }

template <typename T>
const T* InputRow(const ColorJob& j, int y) {
  return static_cast<const T*>(j.in) + static_cast<size_t>(y) * static_cast<size_t>(j.width);
}

// Input row y, repaired into dst from up, the repaired row two above; the row two
// below is read from the input (not repaired yet, as in the one pass).
template <typename T>
void RepairRowInto(const ColorJob& j, int y, const T* up, T* dst) {
  std::memcpy(dst, InputRow<T>(j, y), static_cast<size_t>(j.width) * sizeof(T));
  RepairMosaicRow(dst, up, InputRow<T>(j, y + 2), j.width);
}

// Repaired row t as the one pass leaves it (top to bottom, each row repaired from the
// repaired row two above), without repairing every row above it. A repair only lowers
// a sample, and a repaired row is monotone in the row two above: lower samples there
// give lower or equal samples here (a sample is then repaired sooner, and a repaired
// sample is the lower of two maxima that take the above sample in). So the chain of
// same-colour rows repaired from some row s on, once from the unrepaired row above s
// (no lower than the repaired one) and once from a row of zeros (no higher), brackets
// the one pass's rows; where the two agree they are its row, and every row after
// follows from that row alone. Hot pixels are few and the two agree within a row or
// two; when they do not by row t, s moves up, at the latest to the top, where the row
// above is never repaired. work holds four rows, zeros one.
template <typename T>
void ExactRepairedRow(const ColorJob& j, int t, T* work, const T* zeros, T* dst) {
  const size_t w = static_cast<size_t>(j.width), bytes = w * sizeof(T);
  T* hi[2] = {work, work + w};
  T* lo[2] = {work + 2 * w, work + 3 * w};
  for (int steps = 4;; steps *= 2) {
    int s = t - 2 * steps;
    const bool top = s <= 3;
    if (top) s = 2 + (t & 1);
    RepairRowInto(j, s, InputRow<T>(j, s - 2), hi[0]);
    bool same = top;
    if (!same) {
      RepairRowInto(j, s, zeros, lo[0]);
      same = std::memcmp(hi[0], lo[0], bytes) == 0;
    }
    int cur = 0;
    for (int y = s + 2; y <= t; y += 2) {
      RepairRowInto<T>(j, y, hi[cur], hi[cur ^ 1]);
      if (!same) {
        RepairRowInto<T>(j, y, lo[cur], lo[cur ^ 1]);
        same = std::memcmp(hi[cur ^ 1], lo[cur ^ 1], bytes) == 0;
      }
      cur ^= 1;
    }
    if (same) {
      std::memcpy(dst, hi[cur], bytes);
      return;
    }
  }
}

// Repairs the two rows of row pair rp into the band's ring and returns the first.
// The rows two above come from the ring, or for the band's first repaired row pair
// from ExactRepairedRow. Samples the repair changed in rows of the band's own row
// pairs [first, last) are added to changes.
template <typename T>
const void* RepairPairPrivate(const ColorJob& j, int rp, uint8_t* rowBuffer, bool ringHoldsAbove, int first,
                              int last, std::vector<uint32_t>* changes) {
  const size_t w = static_cast<size_t>(j.width);
  T* ring = reinterpret_cast<T*>(rowBuffer);
  T* work = ring + 4 * w;
  const T* zeros = work + 4 * w;
  for (int y = 2 * rp; y < 2 * rp + 2; ++y) {
    T* slot = ring + static_cast<size_t>(y & 3) * w;
    T* above = ring + static_cast<size_t>((y - 2) & 3) * w;
    const T* up = above;
    if (y - 2 < 2) {
      up = InputRow<T>(j, y - 2);  // the top rows are never repaired
    } else if (!ringHoldsAbove) {
      ExactRepairedRow(j, y - 2, work, zeros, above);
    }
    RepairRowInto(j, y, up, slot);
    if (y >= 2 * first && y < 2 * last) {
      const T* in = InputRow<T>(j, y);
      if (std::memcmp(slot, in, w * sizeof(T)) != 0) {
        for (size_t x = 0; x < w; ++x) {
          if (slot[x] != in[x]) changes->insert(changes->end(), {static_cast<uint32_t>(y), static_cast<uint32_t>(x), slot[x]});
        }
      }
    }
  }
  return ring + static_cast<size_t>((2 * rp) & 3) * w;
}

void RunColorBand(const ColorJob& j, int first, int last, uint8_t* buffer, std::vector<uint32_t>* changes) {
  const size_t qw = static_cast<size_t>(j.qw);
  auto slot = [&](uint8_t* base, int i) {
    uint8_t* s = base + static_cast<size_t>(i) * 4 * qw;
    return Planes{s, s + qw, s + 2 * qw, s + 3 * qw};
  };
  uint8_t* processedBase = buffer;
  uint8_t* sharpenedBase = buffer + kProcessedSlots * 4 * qw;
  uint8_t* rows = sharpenedBase + kSharpenedSlots * 4 * qw;
  uint8_t* scratchBytes = rows + 6 * qw * 2;
  scratchBytes += reinterpret_cast<uintptr_t>(scratchBytes) % alignof(int16_t);
  int16_t* scratch = reinterpret_cast<int16_t*>(scratchBytes);
  const size_t w = static_cast<size_t>(j.width);
  auto half = [&](int i) {
    uint8_t* h = rows + static_cast<size_t>(i) * 3 * qw;
    return HalfRow{h, h + qw, h + 2 * qw};
  };
  const RowPair o{half(0), half(1), half(2), half(3)};

  BandUse use;
  int nextProcessed = std::max(0, first - (j.sharpOn ? 2 : 1));
  int nextSharpened = std::max(0, first - 1);
  auto processed = [&](int rp) { return slot(processedBase, rp % kProcessedSlots); };
  uint8_t* repairRows = buffer + RepairBufferOffset(j.width);
  const size_t rowBytes = w * (j.twelveBit ? 2 : 1);
  const size_t pairBytes = 2 * rowBytes;
  if (j.repairPrivate) {
    std::memset(repairRows + 8 * rowBytes, 0, rowBytes);  // the row of zeros
    changes->clear();
  }
  bool ringHoldsAbove = false;
  auto ensureProcessed = [&](int upTo) {
    for (; nextProcessed <= upTo; ++nextProcessed) {
      const int rp = nextProcessed;
      const void* pair = static_cast<const char*>(j.in) + static_cast<size_t>(rp) * pairBytes;
      if (rp >= 1 && rp <= j.qh - 2 && j.qw >= 3) {
        if (j.repair) {
          for (int y = 2 * rp; y < 2 * rp + 2; ++y) RepairInputRow(j, y);
        } else if (j.repairPrivate) {
          pair = j.twelveBit ? RepairPairPrivate<uint16_t>(j, rp, repairRows, ringHoldsAbove, first, last, changes)
                             : RepairPairPrivate<uint8_t>(j, rp, repairRows, ringHoldsAbove, first, last, changes);
          ringHoldsAbove = true;
        }
      }
      if (rp + 1 < j.qh) {
        // The next row pair is on its way from memory while this one is processed.
        const auto* next = static_cast<const char*>(j.in) + static_cast<size_t>(rp + 1) * pairBytes;
        for (size_t b = 0; b < pairBytes; b += 64) __builtin_prefetch(next + b);
      }
      const int vectorQuartets = j.process(j, pair, processed(rp), scratch);
      if (j.pipelineOn) use.Add(Stage::kPipeline, vectorQuartets, j.qw);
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
      use.Add(Stage::kSharpen, SharpenPlane(j, u.gr, m.gr, d.gr, t.gr), j.qw - 2);
      use.Add(Stage::kSharpen, SharpenPlane(j, u.r, m.r, d.r, t.r), j.qw - 2);
      use.Add(Stage::kSharpen, SharpenPlane(j, u.b, m.b, d.b, t.b), j.qw - 2);
      use.Add(Stage::kSharpen, SharpenPlane(j, u.gb, m.gb, d.gb, t.gb), j.qw - 2);
    }
    return dst;
  };

  const HalfRowSet halves{{{o.e0.r, o.e0.g, o.e0.b}, {o.o0.r, o.o0.g, o.o0.b}, {o.e1.r, o.e1.g, o.e1.b},
                           {o.o1.r, o.o1.g, o.o1.b}}};
  // Without contrast the vector kernel demosaics straight into the output pixels.
  const bool direct = j.simd != nullptr && !j.contrastOn;
  const size_t stride = w * static_cast<size_t>(j.outBpp);
  for (int rp = first; rp < last; ++rp) {
    const bool innerRow = rp >= 1 && rp <= j.qh - 2 && j.qw >= 3;
    const int y0 = j.flip ? j.height - 1 - 2 * rp : 2 * rp;
    const int y1 = j.flip ? y0 - 1 : y0 + 1;
    uint8_t* out0 = j.out + static_cast<size_t>(y0) * stride;
    uint8_t* out1 = j.out + static_cast<size_t>(y1) * stride;
    int q = 1;  // the first inner quartet the plain loops demosaic
    if (innerRow) {
      // Order matters: the next row pair may displace the oldest processed slot.
      const Planes n = sharpened(rp + 1);
      const Planes c = sharpened(rp);
      const Planes p = sharpened(rp - 1);
      const DemosaicPlanes planes{p.b, p.gb, c.gr, c.r, c.b, c.gb, n.gr, n.r};
      if (direct) {
        q = j.simd->demosaicPlanesToPixels[j.simdLayout](planes, 1, j.qw - 1, out0, out1);
      } else if (j.kernels != nullptr) {
        q = j.kernels->demosaicPlanesToHalves(planes, 1, j.qw - 1, halves);
      }
      use.Add(Stage::kDemosaic, q - 1, j.qw - 2);
      DemosaicInner(p, c, n, q, j.qw - 1, o);
      BorderQuartet(c, 0, o);
      BorderQuartet(c, j.qw - 1, o);
    } else {
      const Planes c = sharpened(rp);
      for (int b = 0; b < j.qw; ++b) BorderQuartet(c, b, o);
    }
    if (j.contrastOn) {
      for (const HalfRow* h : {&o.e0, &o.o0, &o.e1, &o.o1}) {
        if (innerRow) {
          const int qc = j.kernels != nullptr ? j.kernels->contrastRow(h->r, h->g, h->b, 1, j.qw - 1, j.lumaMap16) : 1;
          use.Add(Stage::kContrast, qc - 1, j.qw - 2);
          ContrastInner(*h, j.lumaMap, qc, j.qw - 1);
          ContrastBorder(j, *h, 0, 1);
          ContrastBorder(j, *h, j.qw - 1, j.qw);
        } else {
          ContrastBorder(j, *h, 0, j.qw);
        }
      }
    }
    if (direct && innerRow) {
      // The kernel wrote quartets 1 .. q - 1; the plain packer writes the rest.
      j.pack(o.e0, o.o0, 0, 1, j.qw, out0);
      j.pack(o.e1, o.o1, 0, 1, j.qw, out1);
      j.pack(o.e0, o.o0, q, j.qw, j.qw, out0);
      j.pack(o.e1, o.o1, q, j.qw, j.qw, out1);
      use.Add(Stage::kPack, 2 * (q - 1), 2 * j.qw);
    } else {
      use.Add(Stage::kPack, PackOutputRow(j, o.e0, o.o0, out0), j.qw);
      use.Add(Stage::kPack, PackOutputRow(j, o.e1, o.o1, out1), j.qw);
    }
  }
  use.Publish(j);
}

// The neutral path: no colour pipeline, curve, sharpening or contrast, so the output is
// the demosaiced mosaic itself. The vector kernel reads the mosaic rows directly and
// writes the output pixels; the plain loops of the general path do the border quartets
// and the columns left over, through small planes of just those quartets. 12-bit rows
// are first reduced to 8 bits into a ring of four rows.
size_t NeutralBufferBytes(int width) {
  const size_t qw = static_cast<size_t>(width / 2);
  return 3 * 4 * qw + 12 * qw + 4 * static_cast<size_t>(width);
}

void RunNeutralBand(const ColorJob& j, int first, int last, uint8_t* buffer, std::vector<uint32_t>*) {
  const size_t qw = static_cast<size_t>(j.qw), w = static_cast<size_t>(j.width);
  auto planes = [&](int i) {
    uint8_t* s = buffer + static_cast<size_t>(i) * 4 * qw;
    return Planes{s, s + qw, s + 2 * qw, s + 3 * qw};
  };
  const Planes p = planes(0), c = planes(1), n = planes(2);
  uint8_t* rows = buffer + 12 * qw;
  auto half = [&](int i) {
    uint8_t* h = rows + static_cast<size_t>(i) * 3 * qw;
    return HalfRow{h, h + qw, h + 2 * qw};
  };
  const RowPair o{half(0), half(1), half(2), half(3)};
  uint8_t* ring = rows + 12 * qw;
  int ringRow[4] = {-1, -1, -1, -1};
  auto row8 = [&](int y) -> const uint8_t* {
    if (!j.twelveBit) return j.in8 + static_cast<size_t>(y) * w;
    uint8_t* slot = ring + static_cast<size_t>(y & 3) * w;
    if (ringRow[y & 3] != y) {
      const uint16_t* in = j.in16 + static_cast<size_t>(y) * w;
      for (int x = j.simd->reduce12(in, j.width, slot); x < j.width; ++x) {
        slot[x] = static_cast<uint8_t>(std::min<int32_t>(in[x], 4095) >> 4);
      }
      ringRow[y & 3] = y;
    }
    return slot;
  };
  // The samples of quartets [q0, q1) of the rows the demosaicing reads into the planes.
  auto fill = [&](const uint8_t* up, const uint8_t* r0, const uint8_t* r1, const uint8_t* down, int q0, int q1) {
    for (int q = q0; q < q1; ++q) {
      c.gr[q] = r0[2 * q];
      c.r[q] = r0[2 * q + 1];
      c.b[q] = r1[2 * q];
      c.gb[q] = r1[2 * q + 1];
      if (up != nullptr) {
        p.b[q] = up[2 * q];
        p.gb[q] = up[2 * q + 1];
        n.gr[q] = down[2 * q];
        n.r[q] = down[2 * q + 1];
      }
    }
  };
  BandUse use;
  const size_t stride = w * static_cast<size_t>(j.outBpp);
  for (int rp = first; rp < last; ++rp) {
    const int y0 = j.flip ? j.height - 1 - 2 * rp : 2 * rp;
    const int y1 = j.flip ? y0 - 1 : y0 + 1;
    uint8_t* out0 = j.out + static_cast<size_t>(y0) * stride;
    uint8_t* out1 = j.out + static_cast<size_t>(y1) * stride;
    const uint8_t* r0 = row8(2 * rp);
    const uint8_t* r1 = row8(2 * rp + 1);
    if (rp < 1 || rp > j.qh - 2 || j.qw < 3) {
      fill(nullptr, r0, r1, nullptr, 0, j.qw);
      for (int q = 0; q < j.qw; ++q) BorderQuartet(c, q, o);
      j.pack(o.e0, o.o0, 0, j.qw, j.qw, out0);
      j.pack(o.e1, o.o1, 0, j.qw, j.qw, out1);
      use.Add(Stage::kPack, 0, 2 * j.qw);
      continue;
    }
    const uint8_t* up = row8(2 * rp - 1);
    const uint8_t* down = row8(2 * rp + 2);
    if (j.twelveBit && 2 * rp + 4 < j.height) {
      // The next two 12-bit rows are on their way from memory while this pair is
      // demosaiced, so their reduction does not wait for them.
      const auto* next = reinterpret_cast<const char*>(j.in16 + static_cast<size_t>(2 * rp + 3) * w);
      for (size_t b = 0; b < 4 * w; b += 64) __builtin_prefetch(next + b);
    }
    const int q = j.simd->demosaicRowPair[j.simdLayout](up, r0, r1, down, 1, j.qw - 1, out0, out1);
    use.Add(Stage::kDemosaic, q - 1, j.qw - 2);
    use.Add(Stage::kPack, 2 * (q - 1), 2 * j.qw);
    // First quartet, and the leftover inner quartets with the last one.
    fill(up, r0, r1, down, 0, 1);
    fill(up, r0, r1, down, q - 1, j.qw);
    BorderQuartet(c, 0, o);
    DemosaicInner(p, c, n, q, j.qw - 1, o);
    BorderQuartet(c, j.qw - 1, o);
    j.pack(o.e0, o.o0, 0, 1, j.qw, out0);
    j.pack(o.e1, o.o1, 0, 1, j.qw, out1);
    j.pack(o.e0, o.o0, q, j.qw, j.qw, out0);
    j.pack(o.e1, o.o1, q, j.qw, j.qw, out1);
  }
  use.Publish(j);
}

// Writes the samples the bands' repairs changed into the input.
template <typename T>
void ApplyRepairs(const ColorJob& j, const std::vector<uint32_t>& changes) {
  T* in;
  if constexpr (sizeof(T) == 2) {
    in = j.in16;
  } else {
    in = j.in8;
  }
  for (size_t i = 0; i + 2 < changes.size(); i += 3) {
    in[static_cast<size_t>(changes[i]) * static_cast<size_t>(j.width) + changes[i + 1]] = static_cast<T>(changes[i + 2]);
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
  j.in = inData;
  j.repair = mActive.mDeadPixel == 1;
  j.sharpOn = f.mSharpOn;
  j.sharp = f.mSharp;
  j.matrix = f.mMatrix;
  // 12-bit samples with a tone curve go through the pipeline and the curve at 12 bits
  // and are reduced to 8 bits by the curve's lookup, so the curve sees the whole
  // sample. Without a curve they are reduced as they are read, which makes a 12-bit
  // frame convert exactly like the same frame at 8 bits.
  const bool wide = twelveBit && f.mLutOn;
  if (f.mNeutral && !f.mLutOn) {
    j.process = twelveBit ? ProcessCopy<uint16_t, 4> : ProcessCopy<uint8_t, 0>;
  } else {
    const int32_t cap = wide ? 4095 : 255;
    const size_t gainEntries = static_cast<size_t>(cap) + 1, postEntries = gainEntries + 2;
    if (mGainTables.size() < 3 * gainEntries) mGainTables.resize(3 * 4096);
    if (mPostTables.size() < 3 * postEntries) mPostTables.resize(3 * (4096 + 2));
    const int32_t gains[3] = {f.mGainR, f.mGainG, f.mGainB};
    for (int ch = 0; ch < 3; ++ch) {
      int32_t* gain = mGainTables.data() + ch * gainEntries;
      uint8_t* post = mPostTables.data() + ch * postEntries;
      for (int32_t v = 0; v <= cap; ++v) {
        const int32_t t = gains[ch] * v / 100;
        gain[v] = ch == 1 ? t : std::min(t, cap);  // G is capped after the G mean
      }
      for (int32_t i = 0; i <= cap + 2; ++i) {
        int32_t v = i - 1;
        if (f.mComp > 100) v = v * f.mComp / 100;
        v = std::clamp(v, 0, cap);
        post[i] = !f.mLutOn ? static_cast<uint8_t>(v) : wide ? mLookups.mLut12To8[ch][v] : mLookups.mLut8[ch][v];
      }
      j.gain[ch] = gain;
      j.post[ch] = post;
    }
    std::copy(std::begin(gains), std::end(gains), j.gainValue);
    j.pipelineOn = true;
    auto gainFits = [](int32_t g) { return g <= kNarrowMaxGain; };
    auto coefficientFits = [](int32_t m) { return m >= INT16_MIN && m <= INT16_MAX; };
    const bool narrow = !wide && std::all_of(std::begin(gains), std::end(gains), gainFits) &&
                        std::all_of(f.mMatrix, f.mMatrix + 9, coefficientFits);
    if (!twelveBit) {
      j.process = narrow ? ProcessVector<uint8_t, 0, 255, uint16_t, int16_t> : ProcessTables<uint8_t, 0, 255>;
    } else if (wide) {
      j.process = ProcessVector<uint16_t, 0, 4095, uint32_t, int32_t>;
    } else {
      j.process = narrow ? ProcessVector<uint16_t, 4, 255, uint16_t, int16_t> : ProcessTables<uint16_t, 4, 255>;
    }
  }
  j.contrastOn = f.mContrast != 50;
  if (j.contrastOn) {
    const int32_t means[3] = {f.mMeanG, f.mMeanR, f.mMeanB};
    const int32_t lumaPivot = (150 * f.mMeanG + 76 * f.mMeanR + 29 * f.mMeanB) >> 8;
    for (int v = 0; v < 256; ++v) {
      const double c = ContrastValue(v, lumaPivot, f.mContrast);
      j.lumaMap[v] = static_cast<int32_t>(std::clamp(c, -65536.0, 65536.0));
      j.lumaMap16[v] = static_cast<int16_t>(std::clamp(j.lumaMap[v], -512, 767));
      for (int site = 0; site < 3; ++site) {
        j.channelMap[site][v] = static_cast<uint8_t>(ClampedContrast(v, means[site], f.mContrast, 255));
      }
    }
  }
  j.outBpp = fmt.mBytesPerPixel;
  const bool bgr = fmt.mKind == OutputKind::Bgr, grey = !f.mColorOut, mirror = mActive.mMirror == 1;
  j.pack = SelectPacker(fmt.mBytesPerPixel, bgr, grey, mirror);
  j.simdLayout = SimdLayout(fmt.mBytesPerPixel, bgr, grey, mirror);
  j.kernels = ActiveSimdKernels();
  j.simd = j.simdLayout >= 0 ? j.kernels : nullptr;
  j.out = outData;
  j.flip = mActive.mFlip == 1;
  mKernelLevel.store(static_cast<int32_t>(j.kernels != nullptr ? j.kernels->level : SimdLevel::Baseline),
                     std::memory_order_relaxed);
  for (int i = 0; i < Stage::kStages; ++i) {
    mKernelVector[i].store(0, std::memory_order_relaxed);
    mKernelTotal[i].store(0, std::memory_order_relaxed);
  }
  j.useVector = mKernelVector;
  j.useTotal = mKernelTotal;

  // Only demosaicing and writing are left: the neutral path.
  const bool neutral = j.simd != nullptr && f.mNeutral && !f.mLutOn && !j.sharpOn && !j.contrastOn && !j.repair;
  using BandFn = void (*)(const ColorJob&, int, int, uint8_t*, std::vector<uint32_t>*);
  const BandFn run = neutral ? RunNeutralBand : RunColorBand;
  size_t need = std::max(ColorBufferBytes(j.width), NeutralBufferBytes(j.width));
  // Several bands per thread, each of at least a few row pairs: a thread that
  // finishes early takes the next band, so one slow thread does not hold the frame
  // up, and the rows processed twice at the band edges stay a small part of the work.
  const int threads = mWorkers ? mWorkers->Threads() : 1;
  const int bands = threads > 1 ? std::min(4 * threads, j.qh / 32) : 1;
  if (bands <= 1) {
    if (mLineBuffer.size() < need) mLineBuffer.resize(need);
    run(j, 0, j.qh, mLineBuffer.data(), nullptr);
    return;
  }
  if (j.repair) {
    // Bands cannot repair the input as they go (a band's first rows would read rows
    // another band is rewriting): each repairs into rows of its own and keeps what
    // it changed, written into the input once every band has read it.
    j.repair = false;
    j.repairPrivate = true;
    need = RepairBufferOffset(j.width) + RepairBufferBytes(j.width);
    if (mBandRepairs.size() < static_cast<size_t>(bands)) mBandRepairs.resize(static_cast<size_t>(bands));
  }
  if (mBandBuffers.size() < static_cast<size_t>(threads)) mBandBuffers.resize(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    if (mBandBuffers[i].size() < need) mBandBuffers[i].resize(need);
  }
  struct BandContext {
    const ColorJob* job;
    std::vector<uint8_t>* buffers;  // one per thread
    std::vector<uint32_t>* repairs;  // one per band
    int bands;
    BandFn run;
  } context{&j, mBandBuffers.data(), j.repairPrivate ? mBandRepairs.data() : nullptr, bands, run};
  mWorkers->Run(
      bands,
      [](void* c, int band, int thread) {
        const auto* ctx = static_cast<const BandContext*>(c);
        const int qh = ctx->job->qh;
        ctx->run(*ctx->job, qh * band / ctx->bands, qh * (band + 1) / ctx->bands, ctx->buffers[thread].data(),
                 ctx->repairs != nullptr ? &ctx->repairs[band] : nullptr);
      },
      &context);
  if (j.repairPrivate) {
    mWorkers->Run(
        bands,
        [](void* c, int band, int) {
          const auto* ctx = static_cast<const BandContext*>(c);
          if (ctx->job->twelveBit) {
            ApplyRepairs<uint16_t>(*ctx->job, ctx->repairs[band]);
          } else {
            ApplyRepairs<uint8_t>(*ctx->job, ctx->repairs[band]);
          }
        },
        &context);
  }
}

CameraISP::KernelUse CameraISP::LastKernelUse() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  KernelUse u;
  u.level = mKernelLevel.load(std::memory_order_relaxed);
  for (int i = 0; i < KernelUse::kStages; ++i) {
    u.vector[i] = mKernelVector[i].load(std::memory_order_relaxed);
    u.total[i] = mKernelTotal[i].load(std::memory_order_relaxed);
  }
  return u;
}
