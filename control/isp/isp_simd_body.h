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
// to lanes), Set16, Add, And, Or, Shr<n>, Shl<n>, MulHi, MulLo (16-bit), Min
// (unsigned), Store, StoreBytes (two vectors of values below 256 as bytes), and
// Interleave3 / Interleave4 (the bytes of three channels as 3- or 4-byte pixels, the
// fourth byte 255).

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
inline T Luma(T r, T g, T b) {
  const T t = V::Add(V::Add(V::MulLo(r, V::Set16(76)), V::MulLo(g, V::Set16(150))), V::MulLo(b, V::Set16(29)));
  return V::template Shr<8>(t);
}
inline T Join(T even, T odd) { return V::Or(even, V::template Shl<8>(odd)); }
// The even-column and odd-column samples of a row's quartet words.
inline T Even(T w) { return V::And(w, V::Set16(0x00FF)); }
inline T Odd(T w) { return V::template Shr<8>(w); }
inline T Half(T v) { return V::template Shr<1>(v); }

// Writes 2 kLanes pixels from the values at the even sites (er, eg, eb) and at the odd
// sites (odr, og, ob).
template <PixelLayout L>
inline void StoreSites(uint8_t* dst, T er, T eg, T eb, T odr, T og, T ob) {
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

template <PixelLayout L>
int DemosaicRowPair(const uint8_t* up, const uint8_t* row0, const uint8_t* row1, const uint8_t* down, int q0,
                    int q1, uint8_t* out0, uint8_t* out1) {
  constexpr int kBytes = LayoutBytes(L);
  const T fifth = V::Set16(13108);  // (s x 13108) >> 16 == s / 5 for every s up to 5 x 255
  int q = q0;
  for (; q + kLanes <= q1; q += kLanes) {
    // Each row as the words of quartet columns q - 1, q and q + 1.
    const T um = V::Load(up + 2 * (q - 1)), u0 = V::Load(up + 2 * q), up1 = V::Load(up + 2 * (q + 1));
    const T cm = V::Load(row0 + 2 * (q - 1)), c0 = V::Load(row0 + 2 * q), cp = V::Load(row0 + 2 * (q + 1));
    const T bm = V::Load(row1 + 2 * (q - 1)), b0 = V::Load(row1 + 2 * q), bp = V::Load(row1 + 2 * (q + 1));
    const T dm = V::Load(down + 2 * (q - 1)), d0 = V::Load(down + 2 * q), dp = V::Load(down + 2 * (q + 1));
    const T ugb = Odd(u0), ugbl = Odd(um), ub = Even(u0), ub1 = Even(up1);
    const T gr = Even(c0), gr1 = Even(cp), r = Odd(c0), rl = Odd(cm);
    const T b = Even(b0), b1 = Even(bp), gb = Odd(b0), gbl = Odd(bm);
    const T dgr = Even(d0), dgr1 = Even(dp), dr = Odd(d0), drl = Odd(dm);

    const T gsG = V::MulHi(V::Add(V::Add(V::Add(gr, ugbl), V::Add(ugb, gbl)), gb), fifth);
    const T gsR = Half(V::Add(rl, r));
    const T gsB = Half(V::Add(ub, b));
    const T rsG = Half(V::Add(Half(V::Add(gr, gr1)), Half(V::Add(ugb, gb))));
    const T rsB = V::template Shr<2>(V::Add(V::Add(ub, ub1), V::Add(b, b1)));
    StoreSites<L>(out0 + kBytes * 2 * q, gsR, gsG, gsB, r, rsG, rsB);

    const T bsG = Half(V::Add(Half(V::Add(gbl, gb)), Half(V::Add(gr, dgr))));
    const T bsR = V::template Shr<2>(V::Add(V::Add(rl, r), V::Add(drl, dr)));
    const T gbG = V::MulHi(V::Add(V::Add(V::Add(gb, gr), V::Add(gr1, dgr)), dgr1), fifth);
    const T gbB = Half(V::Add(b, b1));
    const T gbR = Half(V::Add(r, dr));
    StoreSites<L>(out1 + kBytes * 2 * q, bsR, bsG, b, gbR, gbG, gbB);
  }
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

// (a ma + b mb + c mc) >> 8 per lane in 32-bit arithmetic, clamped to -1 .. 256, from
// the coefficient pairs (ma, mb) and (mc, 0).
inline T Mix(T a, T b, T mab, T c, T mc0) {
  const T zero = V::Set16(0);
  const T lo = V::Add32(V::Madd(V::UnpackLo16(a, b), mab), V::Madd(V::UnpackLo16(c, zero), mc0));
  const T hi = V::Add32(V::Madd(V::UnpackHi16(a, b), mab), V::Madd(V::UnpackHi16(c, zero), mc0));
  const T v = V::PackS32(V::template Sra32<8>(lo), V::template Sra32<8>(hi));
  return V::MaxS16(V::MinS16(v, V::Set16(256)), V::Set16(-1));
}
inline T Pair(int32_t a, int32_t b) { return V::Set32(static_cast<int32_t>((a & 0xFFFF) | (b << 16))); }
// g v / 100 for g up to 256 and v up to 255.
inline T Gain(T g, T v) {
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
  return i;
}

template <PixelLayout... L>
constexpr SimdKernels MakeKernels() {
  return SimdKernels{{&DemosaicRowPair<L>...}, {&PackHalfRows<L>...}, &PipelineRowPair8, &Reduce12};
}
inline constexpr SimdKernels kKernels =
    MakeKernels<PixelLayout::Rgb3, PixelLayout::Bgr3, PixelLayout::Rgba4, PixelLayout::Bgra4, PixelLayout::Grey1,
                PixelLayout::Grey3, PixelLayout::Grey4>();
