/*
 * Builds the 16-bit values for a PLL's DRP registers from a sensor clock setting. MakePllSetting
 * turns each divider into a 23-bit counter value, with the count word in bits 0-13 and the phase
 * word above it, and looks up the lock and filter values by feedback multiplier. ComposeDrpValue
 * then, for one register, keeps the bits that the layout's mask selects from the value read back
 * and sets every other sourced bit from the source bit its layout row names. MakePllSetting must
 * therefore run before any register is composed.
 */
#include "camera/usb/drp_tables.h"

namespace qz::usb {
namespace {

// Phases are given in thousandths of a degree, so a full turn is 360000.
constexpr int32_t kFullTurn = 360000;        // thousandths of a degree
// The phase offset applied to counter c alone in MakePllSetting.
constexpr int32_t kHalfTurn = 180000;        // phase of counter c

// ---- lock and loop-filter tables by feedback multiplier ----

struct LockRow {
  // The inclusive range of multipliers a row covers.
  uint8_t firstM, lastM;
  // Joined with low into a 40-bit value, whose bits 32-39 the lk(32) to lk(39) entries read.
  uint8_t top;   // bits 32-39
  uint32_t low;  // bits 0-31
};

// The rows run without gaps from multiplier 1 to 64; outside that range no row matches and
// MakePllSetting fails.
constexpr LockRow kLockRows[] = {
    {1, 2, 0x49, 0xFE8FA401},   {3, 3, 0x6A, 0xFE8FA401},   {4, 4, 0x94, 0x3E8FA401},
    {5, 5, 0xB5, 0x3E8FA401},   {6, 6, 0xD6, 0x3E8FA401},   {7, 10, 0xFF, 0x7E8FA401},
    {11, 11, 0xFF, 0x784FA401}, {12, 12, 0xFF, 0x739FA401}, {13, 13, 0xFF, 0x6EEFA401},
    {14, 14, 0xFF, 0x6BCFA401}, {15, 15, 0xFF, 0x68AFA401}, {16, 16, 0xFF, 0x671FA401},
    {17, 17, 0xFF, 0x63FFA401}, {18, 18, 0xFF, 0x626FA401}, {19, 19, 0xFF, 0x60DFA401},
    {20, 20, 0xFF, 0x5F4FA401}, {21, 21, 0xFF, 0x5DBFA401}, {22, 22, 0xFF, 0x5C2FA401},
    {23, 23, 0xFF, 0x5A9FA401}, {24, 25, 0xFF, 0x590FA401}, {26, 26, 0xFF, 0x577FA401},
    {27, 28, 0xFF, 0x55EFA401}, {29, 30, 0xFF, 0x545FA401}, {31, 33, 0xFF, 0x52CFA401},
    {34, 36, 0xFF, 0x513FA401}, {37, 64, 0xFF, 0x4FAFA401},
};

struct FilterRow {
  uint8_t firstM, lastM;
  uint16_t filter;  // 10 bits
};

// These rows also cover 1 to 64 without gaps, so a multiplier has a lock row exactly when it has a
// filter row.
constexpr FilterRow kFilterRows[] = {
    {1, 1, 0x2F2},   {2, 2, 0x3F5},   {3, 3, 0x2F6},   {4, 4, 0x3FE},   {5, 5, 0x2FE},
    {6, 6, 0x37E},   {7, 7, 0x0FF},   {8, 8, 0x17F},   {9, 9, 0x27F},   {10, 10, 0x3BE},
    {11, 11, 0x3BF}, {12, 13, 0x07F}, {14, 15, 0x1BE}, {16, 17, 0x2BE}, {18, 21, 0x2BF},
    {22, 23, 0x33D}, {24, 25, 0x33E}, {26, 30, 0x33F}, {31, 32, 0x0BE}, {33, 34, 0x33F},
    {35, 36, 0x0BD}, {37, 37, 0x13F}, {38, 40, 0x0BC}, {41, 43, 0x234}, {44, 44, 0x135},
    {45, 45, 0x0B7}, {46, 56, 0x233}, {57, 64, 0x133},
};

// ---- bit placement ----

constexpr DrpBit K{DrpSource::kKept, 0};
// A K position takes its bit from the read value through keepMask, while a Z position gets no bit
// and so stays 0 where keepMask is clear, as in bits 3-0 of register 0x13.
constexpr DrpBit Z{DrpSource::kZero, 0};
// Each helper names a source and a bit index within it; cM through cg are counters 0 to 7 in
// SourceValue.
constexpr DrpBit cM(int n) { return {DrpSource::kM, static_cast<uint8_t>(n)}; }
constexpr DrpBit cD(int n) { return {DrpSource::kD, static_cast<uint8_t>(n)}; }
constexpr DrpBit cb(int n) { return {DrpSource::kB, static_cast<uint8_t>(n)}; }
constexpr DrpBit cc(int n) { return {DrpSource::kC, static_cast<uint8_t>(n)}; }
constexpr DrpBit cd(int n) { return {DrpSource::kLowerD, static_cast<uint8_t>(n)}; }
constexpr DrpBit ce(int n) { return {DrpSource::kE, static_cast<uint8_t>(n)}; }
constexpr DrpBit cf(int n) { return {DrpSource::kF, static_cast<uint8_t>(n)}; }
constexpr DrpBit cg(int n) { return {DrpSource::kG, static_cast<uint8_t>(n)}; }
constexpr DrpBit lk(int n) { return {DrpSource::kLock, static_cast<uint8_t>(n)}; }
constexpr DrpBit fl(int n) { return {DrpSource::kFilter, static_cast<uint8_t>(n)}; }

// Each row lists the register's bits from 15 down to 0.
constexpr DrpRegisterLayout kRegisters[kDrpRegisterCount] = {
    {0x05, 0x50FF, {cb(19), K, cb(18), K, cb(16), cb(17), cb(15), cb(14), K, K, K, K, K, K, K, K}},
    {0x06, 0x010B, {cc(4), cc(5), cc(3), cc(12), cc(1), cc(2), cc(19), K, cc(17), cc(16), cc(14), cc(15), K, cc(13), K, K}},
    {0x07, 0xE02C, {K, K, K, cc(11), cc(9), cc(10), cc(8), cc(7), cc(6), cc(20), K, cc(13), K, K, cc(21), cc(22)}},
    {0x08, 0x4001, {cd(22), K, cd(5), cd(21), cd(12), cd(4), cd(3), cd(2), cd(0), cd(19), cd(17), cd(18), cd(15), cd(16), cd(14), K}},
    {0x09, 0x0D03, {ce(14), ce(15), cb(21), cb(22), K, K, cd(10), K, cd(9), cd(8), cd(6), cd(7), cd(13), cd(20), K, K}},
    {0x0A, 0xB001, {K, ce(13), K, K, ce(21), ce(22), ce(5), ce(4), ce(12), ce(2), ce(0), ce(1), ce(18), ce(19), ce(17), K}},
    {0x0B, 0x0110, {cb(5), cf(19), cf(14), cf(17), cf(15), cf(16), cb(4), K, ce(11), ce(10), ce(9), K, ce(7), ce(8), ce(20), ce(6)}},
    {0x0C, 0x0B00, {cf(7), cf(8), cf(20), cf(6), K, cf(13), K, K, cf(22), cf(21), cf(4), cf(5), cf(3), cf(12), cf(1), cf(2)}},
    {0x0D, 0x0008, {cg(2), cg(3), cg(0), cg(1), cg(18), cg(19), cg(17), cg(16), cg(15), cb(3), cb(0), cb(2), K, cf(11), cf(9), cf(10)}},
    {0x0E, 0x00D0, {cg(10), cg(11), cg(8), cg(9), cg(6), cg(7), cg(20), cg(13), K, K, cg(22), K, cg(5), cg(21), cg(12), cg(4)}},
    {0x0F, 0x0003, {cM(4), cM(5), cM(3), cM(12), cM(1), cM(2), cM(0), cM(19), cM(18), cM(17), cM(15), cM(16), cb(12), cb(1), K, K}},
    {0x10, 0x800C, {K, cb(9), cb(11), cb(10), cM(10), cM(11), cM(9), cM(8), cM(7), cM(6), cM(13), cM(20), K, K, cM(21), cM(22)}},
    {0x11, 0xFC00, {K, K, K, K, K, K, ce(3), ce(16), cd(11), cd(1), cc(18), cc(0), cb(6), cb(20), cb(8), cb(7)}},
    {0x12, 0xF0FF, {K, K, K, K, cg(14), cM(14), cf(0), cf(18), K, K, K, K, K, K, K, K}},
    {0x13, 0x5120, {cD(11), K, cD(10), K, cD(7), cD(8), cD(0), K, cD(5), cD(2), K, cD(13), Z, Z, Z, Z}},
    {0x14, 0x2FFF, {lk(1), lk(2), K, lk(0), K, K, K, K, K, K, K, K, K, K, K, K}},
    {0x15, 0xBFF4, {K, cD(12), K, K, K, K, K, K, K, K, K, K, lk(38), K, lk(32), lk(39)}},
    {0x16, 0x0A55, {lk(15), lk(13), lk(27), lk(16), K, lk(10), K, cD(9), cD(1), K, cD(6), K, cD(3), K, cD(4), K}},
    {0x17, 0xFFD0, {K, K, K, K, K, K, K, K, K, K, lk(17), K, lk(8), lk(9), lk(23), lk(22)}},
    {0x18, 0x1039, {fl(6), fl(7), fl(0), K, fl(2), fl(1), fl(3), fl(9), fl(8), lk(26), K, K, K, lk(19), lk(18), K}},
    {0x19, 0x0000, {lk(24), lk(25), lk(21), lk(14), lk(11), lk(12), lk(20), lk(6), lk(35), lk(36), lk(37), lk(3), lk(33), lk(31), lk(34), lk(30)}},
    {0x1A, 0xFFFC, {K, K, K, K, K, K, K, K, K, K, K, K, K, K, lk(28), lk(29)}},
    {0x1D, 0x2FFF, {lk(7), lk(4), K, lk(5), K, K, K, K, K, K, K, K, K, K, K, K}},
};

// kKept and kZero yield 0, but ComposeDrpValue skips them before calling this.
uint64_t SourceValue(DrpSource source, const PllSetting& s) {
  switch (source) {
    case DrpSource::kM: return s.counters[0];
    case DrpSource::kD: return s.counters[1];
    case DrpSource::kB: return s.counters[2];
    case DrpSource::kC: return s.counters[3];
    case DrpSource::kLowerD: return s.counters[4];
    case DrpSource::kE: return s.counters[5];
    case DrpSource::kF: return s.counters[6];
    case DrpSource::kG: return s.counters[7];
    case DrpSource::kLock: return s.lock;
    case DrpSource::kFilter: return s.filter;
    case DrpSource::kKept:
    case DrpSource::kZero:
      break;
  }
  return 0;
}

}  // namespace

// Only the divider's low 8 bits count, each half keeps 6 bits, and an odd divider sets the edge
// bit. For n=5: high 2, low 3, edge 1, giving 0x2083. For n=1: both halves are 1 with bit 12 set,
// giving 0x1041.
uint16_t PllCountWord(int n) {
  const uint32_t divider = static_cast<uint32_t>(n) & 0xFF;
  uint32_t high = divider / 2;
  uint32_t low = divider - high;
  uint32_t edge = divider & 1;
  uint32_t noCount = 0;
  if (divider == 1) {
    high = low = 1;
    noCount = 1;
    edge = 0;
  }
  return static_cast<uint16_t>((low & 0x3F) | (high & 0x3F) << 6 | noCount << 12 | edge << 13);
}

// A negative phase gets a turn added, so -90000 becomes 270000. Then d counts 1024ths of a counter
// cycle: bits 10 and up are whole cycles, bits 7-9 are eighths, and bit 6 rounds up to the next
// eighth. For n=5 at 180000: t=184320, d=2560, giving 4<<6|2 = 258.
uint16_t PllPhaseWord(int n, int32_t phaseMilliDegrees) {
  const int64_t divider = static_cast<uint32_t>(n) & 0xFF;
  int64_t p = phaseMilliDegrees;
  if (p < 0) p += kFullTurn;
  const int64_t t = p * 1024 / 1000;
  int64_t d = divider * t / 360;
  if (d & 0x40) d += 128;
  return static_cast<uint16_t>(((d >> 7) & 7) << 6 | ((d >> 10) & 0x3F));
}

// The phase word fills bits 14-22 above the 14-bit count word. For n=5 at 180000: 258<<14 | 0x2083
// = 0x40A083.
uint32_t PllCounterValue(int n, int32_t phaseMilliDegrees) {
  return (uint32_t{PllPhaseWord(n, phaseMilliDegrees)} << 14 | PllCountWord(n)) & 0x7FFFFF;
}

// When no row matches, *lock is left unchanged.
bool PllLockEntry(int m, uint64_t* lock) {
  for (const LockRow& row : kLockRows) {
    if (m >= row.firstM && m <= row.lastM) {
      *lock = uint64_t{row.top} << 32 | row.low;
      return true;
    }
  }
  return false;
}

bool PllFilterValue(int m, uint16_t* filter) {
  for (const FilterRow& row : kFilterRows) {
    if (m >= row.firstM && m <= row.lastM) {
      *filter = row.filter;
      return true;
    }
  }
  return false;
}

std::span<const DrpRegisterLayout, kDrpRegisterCount> DrpRegisters() { return kRegisters; }

// Fails before any counter is set when out is null or the multiplier has no row. Counter 3 alone
// is given the half-turn phase.
bool MakePllSetting(const SensorClockSetting& clock, PllSetting* out) {
  const int m = clock.multiplier;
  if (out == nullptr || !PllLockEntry(m, &out->lock) || !PllFilterValue(m, &out->filter)) return false;
  out->counters[0] = PllCounterValue(m, 0);
  out->counters[1] = PllCounterValue(clock.inputDivider, 0);
  out->counters[2] = PllCounterValue(clock.out0Divider, 0);
  out->counters[3] = PllCounterValue(clock.out1Divider, kHalfTurn);
  out->counters[4] = PllCounterValue(clock.out2Divider, 0);
  out->counters[5] = PllCounterValue(clock.out3Divider, 0);
  out->counters[6] = PllCounterValue(clock.out4Divider, 0);
  out->counters[7] = PllCounterValue(clock.out5Divider, 0);
  return true;
}

// Entry i fills bit 15-i, so in row 0x14 entry 0, lk(1), sets bit 15 from bit 1 of the lock value.
// Because bits are only ORed in, a sourced bit lands correctly only where keepMask is clear. In
// row 0x05, mask 0x50FF covers exactly its K positions.
uint16_t ComposeDrpValue(const DrpRegisterLayout& layout, uint16_t read, const PllSetting& setting) {
  uint32_t value = read & layout.keepMask;
  for (int i = 0; i < 16; ++i) {
    const DrpBit& bit = layout.bits[static_cast<size_t>(i)];
    if (bit.source == DrpSource::kKept || bit.source == DrpSource::kZero) continue;
    // The lock value reaches bit 39, which is why the source is read as 64 bits.
    const uint64_t level = (SourceValue(bit.source, setting) >> bit.bit) & 1u;
    value |= static_cast<uint32_t>(level) << (15 - i);
  }
  return static_cast<uint16_t>(value);
}

}  // namespace qz::usb
