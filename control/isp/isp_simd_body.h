// Bodies of the vector kernels (see isp_simd.h), written once over a vector type V and
// built by each instruction-set file, which defines V and includes this file inside a
// namespace of its own after choosing its target. Include nothing here: everything
// this file uses is included by the including file before the target is chosen, so no
// shared inline function is built for an instruction set the baseline lacks.
//
// Every vector holds one 16-bit lane per quartet column; a lane's low byte is the
// sample at the even column, its high byte the one at the odd column, so the lanes of
// a row pair's results, joined as even | odd << 8, are the bytes of consecutive pixels.
//
// V provides the vector type T with kLanes 16-bit lanes and: Load, Widen (kLanes bytes
// to lanes), Set16, Add, Sub, And, Or, Shr<n>, Shl<n>, Sra<n> (signed), MulHi
// (unsigned), MulHiS (signed), MulLo (16-bit), Min (unsigned), Store, StoreBytes (two
// vectors of values as bytes, saturated to 0 .. 255), StoreLanes (one vector likewise,
// kLanes bytes), the 32-bit lane operations Set32, Add32, Sub32, Sra32<n>, Shr32<n>,
// MulLo32, MinU32, MinS32, MaxS32, Shr64<n>, MulEvenU32 (the 64-bit products of the
// even 32-bit lanes), BlendOdd32 and PackS32InOrder, Interleave3 / Interleave4 (the bytes of three channels as 3- or
// 4-byte pixels, the fourth byte 255), and Leave, which every kernel calls before it
// returns (the AVX2 build clears the upper register halves there). Every helper is
// inlined (QZ_ISP_VEC), so each kernel is one function of vector code whatever the
// optimisation level.

// Byte shuffles that put the bytes of three channels (16 pixels per 128-bit lane) into
// three 16-byte chunks of interleaved pixels: kShuffle3[chunk][channel][byte].
struct Shuffle3Masks {
  alignas(32) int8_t m[3][3][32];
};
constexpr Shuffle3Masks MakeShuffle3() {
  Shuffle3Masks s{};
  for (int chunk = 0; chunk < 3; ++chunk) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int j = 0; j < 16; ++j) {
        const int g = 16 * chunk + j;
        const int8_t v = static_cast<int8_t>(g % 3 == channel ? g / 3 : -128);
        s.m[chunk][channel][j] = v;
        s.m[chunk][channel][j + 16] = v;
      }
    }
  }
  return s;
}
inline constexpr Shuffle3Masks kShuffle3 = MakeShuffle3();

constexpr bool IsGrey(PixelLayout l) {
  return l == PixelLayout::Grey1 || l == PixelLayout::Grey3 || l == PixelLayout::Grey4;
}
constexpr int LayoutBytes(PixelLayout l) {
  switch (l) {
    case PixelLayout::Grey1: return 1;
    case PixelLayout::Rgb3:
    case PixelLayout::Bgr3:
    case PixelLayout::Grey3: return 3;
    default: return 4;
  }
}

using T = V::T;
constexpr int kLanes = V::kLanes;

// (76 R + 150 G + 29 B) >> 8: at most 65025 before the shift, so unsigned 16-bit lanes
// hold it.
QZ_ISP_VEC T Luma(T r, T g, T b) {
  const T t = V::Add(V::Add(V::MulLo(r, V::Set16(76)), V::MulLo(g, V::Set16(150))), V::MulLo(b, V::Set16(29)));
  return V::template Shr<8>(t);
}
QZ_ISP_VEC T Join(T even, T odd) { return V::Or(even, V::template Shl<8>(odd)); }
// The even-column and odd-column samples of a row's quartet words.
QZ_ISP_VEC T Even(T w) { return V::And(w, V::Set16(0x00FF)); }
QZ_ISP_VEC T Odd(T w) { return V::template Shr<8>(w); }
QZ_ISP_VEC T Half(T v) { return V::template Shr<1>(v); }

// Writes 2 kLanes pixels from the values at the even sites (er, eg, eb) and at the odd
// sites (odr, og, ob).
template <PixelLayout L>
QZ_ISP_VEC void StoreSites(uint8_t* dst, T er, T eg, T eb, T odr, T og, T ob) {
  if constexpr (IsGrey(L)) {
    const T l = Join(Luma(er, eg, eb), Luma(odr, og, ob));
    if constexpr (L == PixelLayout::Grey1) {
      V::Store(dst, l);
    } else if constexpr (L == PixelLayout::Grey3) {
      V::Interleave3(dst, l, l, l);
    } else {
      V::Interleave4(dst, l, l, l);
    }
  } else {
    const T r = Join(er, odr), g = Join(eg, og), b = Join(eb, ob);
    if constexpr (L == PixelLayout::Rgb3) V::Interleave3(dst, r, g, b);
    if constexpr (L == PixelLayout::Bgr3) V::Interleave3(dst, b, g, r);
    if constexpr (L == PixelLayout::Rgba4) V::Interleave4(dst, r, g, b);
    if constexpr (L == PixelLayout::Bgra4) V::Interleave4(dst, b, g, r);
  }
}

// The twelve values of one row pair's bilinear demosaicing from the samples around
// its quartets (the same-colour neighbours named as in the plain loop).
struct Sites {
  T gsR, gsG, gsB, rsR, rsG, rsB, bsR, bsG, bsB, gbR, gbG, gbB;
};
struct Around {
  T gr, gr1, r, rl, b, b1, gb, gbl, ugb, ugbl, ub, ub1, dgr, dgr1, dr, drl;
};
QZ_ISP_VEC Sites Demosaic(const Around& a) {
  const T fifth = V::Set16(13108);  // (s x 13108) >> 16 == s / 5 for every s up to 5 x 255
  Sites s;
  s.gsG = V::MulHi(V::Add(V::Add(V::Add(a.gr, a.ugbl), V::Add(a.ugb, a.gbl)), a.gb), fifth);
  s.gsR = Half(V::Add(a.rl, a.r));
  s.gsB = Half(V::Add(a.ub, a.b));
  s.rsR = a.r;
  s.rsG = Half(V::Add(Half(V::Add(a.gr, a.gr1)), Half(V::Add(a.ugb, a.gb))));
  s.rsB = V::template Shr<2>(V::Add(V::Add(a.ub, a.ub1), V::Add(a.b, a.b1)));
  s.bsB = a.b;
  s.bsG = Half(V::Add(Half(V::Add(a.gbl, a.gb)), Half(V::Add(a.gr, a.dgr))));
  s.bsR = V::template Shr<2>(V::Add(V::Add(a.rl, a.r), V::Add(a.drl, a.dr)));
  s.gbG = V::MulHi(V::Add(V::Add(V::Add(a.gb, a.gr), V::Add(a.gr1, a.dgr)), a.dgr1), fifth);
  s.gbB = Half(V::Add(a.b, a.b1));
  s.gbR = Half(V::Add(a.r, a.dr));
  return s;
}

template <PixelLayout L>
int DemosaicRowPair(const uint8_t* up, const uint8_t* row0, const uint8_t* row1, const uint8_t* down, int q0,
                    int q1, uint8_t* out0, uint8_t* out1) {
  constexpr int kBytes = LayoutBytes(L);
  int q = q0;
  for (; q + kLanes <= q1; q += kLanes) {
    // Each row as the words of quartet columns q - 1, q and q + 1.
    const T um = V::Load(up + 2 * (q - 1)), u0 = V::Load(up + 2 * q), up1 = V::Load(up + 2 * (q + 1));
    const T cm = V::Load(row0 + 2 * (q - 1)), c0 = V::Load(row0 + 2 * q), cp = V::Load(row0 + 2 * (q + 1));
    const T bm = V::Load(row1 + 2 * (q - 1)), b0 = V::Load(row1 + 2 * q), bp = V::Load(row1 + 2 * (q + 1));
    const T dm = V::Load(down + 2 * (q - 1)), d0 = V::Load(down + 2 * q), dp = V::Load(down + 2 * (q + 1));
    Around a;
    a.ugb = Odd(u0), a.ugbl = Odd(um), a.ub = Even(u0), a.ub1 = Even(up1);
    a.gr = Even(c0), a.gr1 = Even(cp), a.r = Odd(c0), a.rl = Odd(cm);
    a.b = Even(b0), a.b1 = Even(bp), a.gb = Odd(b0), a.gbl = Odd(bm);
    a.dgr = Even(d0), a.dgr1 = Even(dp), a.dr = Odd(d0), a.drl = Odd(dm);
    const Sites s = Demosaic(a);
    StoreSites<L>(out0 + kBytes * 2 * q, s.gsR, s.gsG, s.gsB, s.rsR, s.rsG, s.rsB);
    StoreSites<L>(out1 + kBytes * 2 * q, s.bsR, s.bsG, s.bsB, s.gbR, s.gbG, s.gbB);
  }
  V::Leave();
  return q;
}

// The samples around quartets q .. q + kLanes - 1 from the processed planes.
QZ_ISP_VEC Around LoadAround(const DemosaicPlanes& p, int q) {
  Around a;
  a.gr = V::Widen(p.gr + q), a.gr1 = V::Widen(p.gr + q + 1), a.r = V::Widen(p.r + q), a.rl = V::Widen(p.r + q - 1);
  a.b = V::Widen(p.b + q), a.b1 = V::Widen(p.b + q + 1), a.gb = V::Widen(p.gb + q), a.gbl = V::Widen(p.gb + q - 1);
  a.ugb = V::Widen(p.upGb + q), a.ugbl = V::Widen(p.upGb + q - 1), a.ub = V::Widen(p.upB + q);
  a.ub1 = V::Widen(p.upB + q + 1);
  a.dgr = V::Widen(p.downGr + q), a.dgr1 = V::Widen(p.downGr + q + 1), a.dr = V::Widen(p.downR + q);
  a.drl = V::Widen(p.downR + q - 1);
  return a;
}

template <PixelLayout L>
int DemosaicPlanesToPixels(const DemosaicPlanes& p, int q0, int q1, uint8_t* out0, uint8_t* out1) {
  constexpr int kBytes = LayoutBytes(L);
  int q = q0;
  for (; q + kLanes <= q1; q += kLanes) {
    const Sites s = Demosaic(LoadAround(p, q));
    StoreSites<L>(out0 + kBytes * 2 * q, s.gsR, s.gsG, s.gsB, s.rsR, s.rsG, s.rsB);
    StoreSites<L>(out1 + kBytes * 2 * q, s.bsR, s.bsG, s.bsB, s.gbR, s.gbG, s.gbB);
  }
  V::Leave();
  return q;
}

int DemosaicPlanesToHalves(const DemosaicPlanes& p, int q0, int q1, const HalfRowSet& o) {
  int q = q0;
  for (; q + kLanes <= q1; q += kLanes) {
    const Sites s = Demosaic(LoadAround(p, q));
    const T values[4][3] = {{s.gsR, s.gsG, s.gsB}, {s.rsR, s.rsG, s.rsB}, {s.bsR, s.bsG, s.bsB}, {s.gbR, s.gbG, s.gbB}};
    for (int h = 0; h < 4; ++h) {
      for (int c = 0; c < 3; ++c) V::StoreLanes(o.half[h][c] + q, values[h][c]);
    }
  }
  V::Leave();
  return q;
}

template <PixelLayout L>
int PackHalfRows(const uint8_t* er, const uint8_t* eg, const uint8_t* eb, const uint8_t* odr, const uint8_t* og,
                 const uint8_t* ob, int q0, int q1, uint8_t* dst) {
  constexpr int kBytes = LayoutBytes(L);
  int q = q0;
  for (; q + kLanes <= q1; q += kLanes) {
    StoreSites<L>(dst + kBytes * 2 * q, V::Widen(er + q), V::Widen(eg + q), V::Widen(eb + q), V::Widen(odr + q),
                  V::Widen(og + q), V::Widen(ob + q));
  }
  V::Leave();
  return q;
}

// x / 100 for every 16-bit x as ((x >> 2) x 41944) >> 20.
constexpr bool Div100Exact() {
  for (uint32_t x = 0; x <= 65535; ++x) {
    if ((((x >> 2) * 41944u) >> 20) != x / 100) return false;
  }
  return true;
}
static_assert(Div100Exact());

// (a ma + b mb + c mc) >> 8 per lane in 32-bit arithmetic, from the coefficient pairs
// (ma, mb) and (mc, 0), for results that fit 16 bits.
QZ_ISP_VEC T Dot3(T a, T b, T mab, T c, T mc0) {
  const T zero = V::Set16(0);
  const T lo = V::Add32(V::Madd(V::UnpackLo16(a, b), mab), V::Madd(V::UnpackLo16(c, zero), mc0));
  const T hi = V::Add32(V::Madd(V::UnpackHi16(a, b), mab), V::Madd(V::UnpackHi16(c, zero), mc0));
  return V::PackS32(V::template Sra32<8>(lo), V::template Sra32<8>(hi));
}
// The same clamped to -1 .. 256 (the pack saturates what lies beyond 16 bits first).
QZ_ISP_VEC T Mix(T a, T b, T mab, T c, T mc0) {
  return V::MaxS16(V::MinS16(Dot3(a, b, mab, c, mc0), V::Set16(256)), V::Set16(-1));
}
QZ_ISP_VEC T Pair(int32_t a, int32_t b) { return V::Set32(static_cast<int32_t>((a & 0xFFFF) | (b << 16))); }
// g v / 100 for g up to 256 and v up to 255.
QZ_ISP_VEC T Gain(T g, T v) {
  return V::template Shr<4>(V::MulHi(V::template Shr<2>(V::MulLo(g, v)), V::Set16(41944)));
}

int PipelineRowPair8(const uint8_t* row0, const uint8_t* row1, int q1, const int32_t* gains, const int32_t* m,
                     int16_t* sr, int16_t* sgr, int16_t* sgb, int16_t* sb) {
  const T gR = V::Set16(gains[0]), gG = V::Set16(gains[1]), gB = V::Set16(gains[2]);
  const T cap = V::Set16(255);
  const T m01 = Pair(m[0], m[1]), m20 = Pair(m[2], 0), m35 = Pair(m[3], m[5]), m40 = Pair(m[4], 0);
  const T m67 = Pair(m[6], m[7]), m80 = Pair(m[8], 0);
  int q = 0;
  for (; q + kLanes <= q1; q += kLanes) {
    const T w0 = V::Load(row0 + 2 * q), w1 = V::Load(row1 + 2 * q);
    const T R = V::Min(Gain(gR, Odd(w0)), cap);
    const T B = V::Min(Gain(gB, Even(w1)), cap);
    const T gr0 = Gain(gG, Even(w0)), gb0 = Gain(gG, Odd(w1));
    const T Gm = V::Min(V::template Shr<1>(V::Add(gr0, gb0)), cap);
    V::Store(sr + q, Mix(R, Gm, m01, B, m20));
    V::Store(sgr + q, Mix(R, B, m35, V::Min(gr0, cap), m40));
    V::Store(sgb + q, Mix(R, B, m35, V::Min(gb0, cap), m40));
    V::Store(sb + q, Mix(R, Gm, m67, B, m80));
  }
  V::Leave();
  return q;
}

// Unsigned x / 100 for every 32-bit x, as the high bits of x x 0x51EB851F (the 64-bit
// products of the even lanes, then of the odd lanes moved down).
constexpr bool Div100By32Exact() {
  constexpr uint32_t kSamples[] = {0,        1,         99,         100,        101,        4095 * 32767,
                                   99999999, 100000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFF9B, 0xFFFFFFFF};
  for (uint32_t x : kSamples) {
    if (static_cast<uint32_t>((uint64_t{x} * 0x51EB851Fu) >> 37) != x / 100) return false;
  }
  return true;
}
static_assert(Div100By32Exact());
QZ_ISP_VEC T Div100U32(T x) {
  const T magic = V::Set32(0x51EB851F);
  const T even = V::template Shr64<37>(V::MulEvenU32(x, magic));
  const T odd = V::template Shr64<5>(V::MulEvenU32(V::template Shr64<32>(x), magic));
  return V::BlendOdd32(even, odd);
}

// (g v) / 100 in unsigned 32-bit lanes, the product wrapping as in the plain loop.
QZ_ISP_VEC T Gain32(T g, T v) { return Div100U32(V::MulLo32(g, v)); }
// (a ma + b mb + c mc) >> 8 in signed 32-bit lanes, clamped to low .. high.
QZ_ISP_VEC T Mix32(T a, T ma, T b, T mb, T c, T mc, T low, T high) {
  const T sum = V::Add32(V::Add32(V::MulLo32(ma, a), V::MulLo32(mb, b)), V::MulLo32(mc, c));
  return V::MaxS32(V::MinS32(V::template Sra32<8>(sum), high), low);
}

// The 12-bit colour pipeline: (g v) / 100 in unsigned 32-bit arithmetic as the plain
// loop has it (the product wraps as it does there), the matrix in signed 32-bit lanes,
// the result clamped to -1 .. 4096. Each 32-bit lane of a loaded row holds one quartet
// column's pair of samples: the even column's in its low half, the odd one's in its high.
int PipelineRowPair12(const uint16_t* row0, const uint16_t* row1, int q1, const int32_t* gains, const int32_t* m,
                      int16_t* sr, int16_t* sgr, int16_t* sgb, int16_t* sb) {
  constexpr int kQuartets32 = kLanes / 2;  // quartets in one vector of 32-bit lanes
  const T gR = V::Set32(gains[0]), gG = V::Set32(gains[1]), gB = V::Set32(gains[2]);
  const T cap = V::Set32(4095), low = V::Set32(-1), high = V::Set32(4096), lowHalf = V::Set32(0xFFFF);
  T c[9];
  for (int i = 0; i < 9; ++i) c[i] = V::Set32(m[i]);
  int q = 0;
  for (; q + kLanes <= q1; q += kLanes) {
    T r[2], gr[2], gb[2], b[2];
    for (int h = 0; h < 2; ++h) {
      const T w0 = V::Load(row0 + 2 * (q + h * kQuartets32)), w1 = V::Load(row1 + 2 * (q + h * kQuartets32));
      const T sGr = V::MinU32(V::And(w0, lowHalf), cap), sR = V::MinU32(V::template Shr32<16>(w0), cap);
      const T sB = V::MinU32(V::And(w1, lowHalf), cap), sGb = V::MinU32(V::template Shr32<16>(w1), cap);
      const T R = V::MinU32(Gain32(gR, sR), cap), B = V::MinU32(Gain32(gB, sB), cap);
      const T gr0 = Gain32(gG, sGr), gb0 = Gain32(gG, sGb);
      const T Gm = V::MinU32(V::template Shr32<1>(V::Add32(gr0, gb0)), cap);
      r[h] = Mix32(R, c[0], Gm, c[1], B, c[2], low, high);
      gr[h] = Mix32(R, c[3], V::MinU32(gr0, cap), c[4], B, c[5], low, high);
      gb[h] = Mix32(R, c[3], V::MinU32(gb0, cap), c[4], B, c[5], low, high);
      b[h] = Mix32(R, c[6], Gm, c[7], B, c[8], low, high);
    }
    V::Store(sr + q, V::PackS32InOrder(r[0], r[1]));
    V::Store(sgr + q, V::PackS32InOrder(gr[0], gr[1]));
    V::Store(sgb + q, V::PackS32InOrder(gb[0], gb[1]));
    V::Store(sb + q, V::PackS32InOrder(b[0], b[1]));
  }
  V::Leave();
  return q;
}

int Reduce12(const uint16_t* in, int n, uint8_t* out) {
  const T cap = V::Set16(4095);
  int i = 0;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    const T a = V::template Shr<4>(V::Min(V::Load(in + i), cap));
    const T b = V::template Shr<4>(V::Min(V::Load(in + i + kLanes), cap));
    V::StoreBytes(out + i, a, b);
  }
  V::Leave();
  return i;
}

// Signed x / 100 rounded towards zero for every 16-bit x, as the high half of
// x x 5243 shifted right by 3, plus one for negative x.
constexpr bool SignedDiv100Exact() {
  for (int32_t x = -32768; x <= 32767; ++x) {
    const int32_t hi = (x * 5243) >> 16;  // arithmetic, as the vector instruction
    if ((hi >> 3) - (x >> 15) != x / 100) return false;
  }
  return true;
}
static_assert(SignedDiv100Exact());
QZ_ISP_VEC T Div100S(T x) {
  return V::Sub(V::template Sra<3>(V::MulHiS(x, V::Set16(5243))), V::template Sra<15>(x));
}

// With |s| <= 128 every intermediate of the sharpening fits 16-bit lanes: the sum of
// nine samples (at most 2295), the difference (-255 .. 255) and its product with s.
QZ_ISP_VEC T SharpenLanes(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int q, T s) {
  const T sum = V::Add(V::Add(V::Add(V::Widen(up + q - 1), V::Widen(up + q)), V::Add(V::Widen(up + q + 1), V::Widen(mid + q - 1))),
                       V::Add(V::Add(V::Widen(mid + q + 1), V::Widen(down + q - 1)), V::Add(V::Widen(down + q), V::Widen(down + q + 1))));
  const T x = V::Widen(mid + q);
  const T total = V::Add(sum, x);
  const T mean = V::MulHi(total, V::Set16(7282));  // (s x 7282) >> 16 == s / 9 up to 9 x 255
  return V::Add(x, Div100S(V::MulLo(V::Sub(x, mean), s)));
}

int SharpenRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int q0, int q1, int32_t strength,
               uint8_t* dst) {
  const T s = V::Set16(strength);
  int q = q0;
  for (; q + 2 * kLanes <= q1; q += 2 * kLanes) {
    V::StoreBytes(dst + q, SharpenLanes(up, mid, down, q, s), SharpenLanes(up, mid, down, q + kLanes, s));
  }
  for (; q + kLanes <= q1; q += kLanes) V::StoreLanes(dst + q, SharpenLanes(up, mid, down, q, s));
  V::Leave();
  return q;
}

// (a ma + b mb) >> 8 per lane in 32-bit arithmetic, for results that fit 16 bits.
QZ_ISP_VEC T Dot2(T a, T b, T mab) {
  const T lo = V::Madd(V::UnpackLo16(a, b), mab);
  const T hi = V::Madd(V::UnpackHi16(a, b), mab);
  return V::PackS32(V::template Sra32<8>(lo), V::template Sra32<8>(hi));
}

int ContrastRow(uint8_t* rp, uint8_t* gp, uint8_t* bp, int q0, int q1, const int16_t* lumaMap) {
  int q = q0;
  for (; q + kLanes <= q1; q += kLanes) {
    const T r = V::Widen(rp + q), g = V::Widen(gp + q), b = V::Widen(bp + q);
    // Y fits unsigned 16 bits (at most 255 x 255) and U signed 16 bits (|U| x 256 at
    // most 111 x 255); V and the G offset need 32-bit sums.
    const T y = V::template Shr<8>(
        V::Add(V::Add(V::MulLo(g, V::Set16(150)), V::MulLo(r, V::Set16(76))), V::MulLo(b, V::Set16(29))));
    const T u = V::template Sra<8>(V::Sub(V::MulLo(b, V::Set16(111)), V::Add(V::MulLo(r, V::Set16(37)), V::MulLo(g, V::Set16(74)))));
    const T v = Dot3(r, g, Pair(157, -131), b, Pair(-26, 0));
    alignas(32) int16_t index[kLanes], mapped[kLanes];
    V::Store(index, y);
    for (int i = 0; i < kLanes; ++i) mapped[i] = lumaMap[index[i]];
    const T yp = V::Load(mapped);
    // (292 v) >> 8 == v + ((36 v) >> 8) and (520 u) >> 8 == 2 u + ((8 u) >> 8): the
    // products stay inside 16 bits.
    const T dr = V::Add(v, V::template Sra<8>(V::MulLo(v, V::Set16(36))));
    const T dg = Dot2(v, u, Pair(149, 101));
    const T db = V::Add(V::Add(u, u), V::template Sra<8>(V::template Shl<3>(u)));
    V::StoreLanes(rp + q, V::Add(yp, dr));
    V::StoreLanes(gp + q, V::Sub(yp, dg));
    V::StoreLanes(bp + q, V::Add(yp, db));
  }
  V::Leave();
  return q;
}

template <PixelLayout... L>
constexpr SimdKernels MakeKernels() {
  return SimdKernels{V::kLevel,         {&DemosaicRowPair<L>...}, {&PackHalfRows<L>...},
                     &PipelineRowPair8, &PipelineRowPair12,       &Reduce12,
                     &SharpenRow,       &DemosaicPlanesToHalves,  {&DemosaicPlanesToPixels<L>...},
                     &ContrastRow};
}
inline constexpr SimdKernels kKernels =
    MakeKernels<PixelLayout::Rgb3, PixelLayout::Bgr3, PixelLayout::Rgba4, PixelLayout::Bgra4, PixelLayout::Grey1,
                PixelLayout::Grey3, PixelLayout::Grey4>();
