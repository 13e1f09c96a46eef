// The values behind the configuration pages' fields: trackbar placement over a range
// (also one without span), typed decimals scaled for the camera, lookup-table files,
// name cutting, address texts, the packet interval, the PWM pair and the gamma plot.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ocx/dialogs/gamma_curve.h"
#include "ocx/dialogs/ip_address_text.h"
#include "ocx/dialogs/lut_file.h"
#include "ocx/dialogs/packet_delay.h"
#include "ocx/dialogs/pwm_edit.h"
#include "ocx/dialogs/trackbar_scale.h"
#include "ocx/dialogs/typed_number.h"
#include "ocx/dialogs/utf8_cut.h"
#include "platform/gdi/recording_dc.h"
#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using qzocx::PlaceOnTrackbar;

// Each position is (value − min) / (max − min) × steps, truncated. For example, 8500 over
// 1000..16000 gives 7500 / 15000 × 1000 = 500, and 100 over 10..1000 gives 90 / 990 × 1000 = 90.9,
// so 90. A value outside the range takes the trackbar's nearer end. A range with max ≤ min has no
// span, so the trackbar is disabled at position 0.
TEST(TrackbarScale, PlacesValuesAndDisablesRangesWithoutSpan) {
  struct Case {
    double value, min, max;
    int steps;
    int position;
    bool enabled;
  } cases[] = {
      {8500, 1000, 16000, 1000, 500, true},      // gain 8.5 over 1..16
      {25100, 100, 100100, 1000, 250, true},     // exposure
      {250, 0, 400, 1000, 625, true},            // white-balance gain 2.5
      {100, 10, 1000, 1000, 90, true},           // gamma 1.0 over 0.1..10
      {150, 50, 200, 200, 133, true},            // LUT contrast, truncated
      {999, 1000, 16000, 1000, 0, true},         // below the range: the trackbar's own end
      {17000, 1000, 16000, 1000, 1000, true},    // above it
      {1000, 1000, 1000, 1000, 0, false},        // a sensor with one gain
      {0, 0, 0, 1000, 0, false},                 // an exposure range on a failed line-time read
      {50, 100, 10, 1000, 0, false},             // a reversed range
  };
  for (const Case& c : cases) {
    const qzocx::TrackbarPlacement p = PlaceOnTrackbar(c.value, c.min, c.max, c.steps);
    EXPECT_EQ(p.position, c.position) << c.value << " in " << c.min << ".." << c.max;
    EXPECT_EQ(p.enabled, c.enabled) << c.value << " in " << c.min << ".." << c.max;
  }
  // TrackbarToValue is the inverse mapping: 250 / 1000 × (100100 − 100) + 100 = 25100, and 625 /
  // 1000 × 400 + 0 = 250.
  EXPECT_DOUBLE_EQ(qzocx::TrackbarToValue(250, 100, 100100, 1000), 25100.0);
  EXPECT_DOUBLE_EQ(qzocx::TrackbarToValue(625, 0, 400, 1000), 250.0);
}

// The cases show digits beyond the scale being dropped, not rounded: 1.9999 × 1000 sends 1999.
// Binary error still does not lose a unit: 0.29 × 100 sends 29 and 2.55 × 100 sends 255. Products
// beyond int32 saturate at INT32_MAX or INT32_MIN.
TEST(TypedNumber, ScalesDecimalsAsTyped) {
  struct Case {
    double typed, scale;
    int32_t sent;
  } cases[] = {
      {25.5, 10, 255},    {8.5, 1000, 8500},  {0.29, 100, 29},  {1.001, 1000, 1001},
      {2.55, 100, 255},   {25.1, 1000, 25100}, {1.9999, 1000, 1999}, {-3.5, 10, -35},
      {1e30, 1000, INT32_MAX}, {-1e30, 1000, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(qzocx::ScaleTyped(c.typed, c.scale), c.sent) << c.typed << " x " << c.scale;
}

// Writes each entry as two bytes, low byte first, so 4096 entries make an 8192-byte file.
std::vector<uint8_t> LutBytes(size_t entries, uint16_t (*value)(size_t)) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < entries; ++i) {
    bytes.push_back(static_cast<uint8_t>(value(i) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value(i) >> 8));
  }
  return bytes;
}

TEST(LutFile, TakesExactlyOneTableOfTwelveBitValues) {
  // The files live in a temporary folder, so the missing-file case needs no cleanup and cannot
  // collide with a real table.
  qzt::ScopedTempDir dir("qzcam-lut");
  ASSERT_TRUE(dir.Ok());
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.Path() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  };
  // A falling ramp puts 4095 at entry 0 and 0 at entry 4095, so a byte-swapped or reversed read
  // would fail the checks below.
  auto ramp = [](size_t i) { return static_cast<uint16_t>(4095 - i); };
  std::vector<uint8_t> exact = LutBytes(4096, ramp);
  std::vector<uint8_t> longer = exact;
  longer.push_back(0);
  // Entry 100 becomes 0x1000 (4096), one above the largest twelve-bit value, in an otherwise valid
  // file of the right length.
  std::vector<uint8_t> tooHigh = exact;
  tooHigh[2 * 100] = 0x00;
  tooHigh[2 * 100 + 1] = 0x10;  // 4096
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
  } cases[] = {
      {"exact.QZLut", exact, 0},
      {"long.QZLut", longer, -6},
      {"short.QZLut", std::vector<uint8_t>(100, 0), -6},
      {"high.QZLut", tooHigh, -6},
      {"empty.QZLut", {}, -6},
  };
  for (const Case& c : cases) {
    uint16_t table[qzocx::kLutEntries];
    // Every entry is pre-filled with 7 so that a refused file can be shown to have written
    // nothing.
    for (uint16_t& v : table) v = 7;
    EXPECT_EQ(qzocx::ReadLutFile(write(c.name, c.bytes).c_str(), table), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(table[0], 4095);
      EXPECT_EQ(table[4095], 0);
    } else {
      EXPECT_EQ(table[100], 7) << c.name << ": a refused file leaves the table alone";
    }
  }
  uint16_t table[qzocx::kLutEntries];
  // A file that cannot be opened returns −23, a different status from a malformed one.
  EXPECT_EQ(qzocx::ReadLutFile((dir.Path() + "/missing.QZLut").c_str(), table), -23);
  // A named pipe or a device chosen as the file is refused at once.
  const std::string fifo = dir.Path() + "/pipe.QZLut";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    int status = 0;
    // The guard fails the test if the call blocks waiting for a writer on the pipe. The /dev/zero
    // case is refused with the same −23 instead of being read without end.
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(fifo, [&] { status = qzocx::ReadLutFile(path.c_str(), table); })) << path;
    EXPECT_EQ(status, -23) << path;
  }
}

// CutUtf8 keeps at most max bytes and backs off to the last whole character. With max 4, "ab" plus
// a three-byte character (5 bytes) keeps only "ab", because the character would need bytes 3 to 5.
TEST(Utf8Cut, EndsOnWholeCharacters) {
  struct Case {
    std::string text;
    size_t max;
    std::string cut;
  } cases[] = {
      {"Camera", 31, "Camera"},
      {"abcdef", 3, "abc"},
      {"ab\xE4\xB8\xAD", 4, "ab"},                  // 中 would be split
      {"ab\xE4\xB8\xAD", 5, "ab\xE4\xB8\xAD"},
      {"\xE7\x9B\xB8\xE6\x9C\xBA", 4, "\xE7\x9B\xB8"},  // 相机
      {"a\xF0\x9F\x98\x80", 4, "a"},                // a four-byte character
      {"\xE4\xB8\xAD", 2, ""},
      {std::string(40, 'x'), 31, std::string(31, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(qzocx::CutUtf8(c.text, c.max), c.cut) << c.max;
  // 11 three-byte characters: 31 bytes hold ten of them.
  std::string chinese;
  for (int i = 0; i < 11; ++i) chinese += "\xE7\x9B\xB8";
  EXPECT_EQ(qzocx::CutUtf8(chinese, 31).size(), 30u);
}

TEST(IpAddressText, ParsesWhatInetPtonTakesAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<uint32_t> address;
  } cases[] = {
      {"192.168.1.10", 0xC0A8010Au}, {"10.0.0.5", 0x0A000005u},   {"255.255.255.255", 0xFFFFFFFFu},
      {"", std::nullopt},            {"256.1.1.1", std::nullopt}, {"1.2.3", std::nullopt},
      {"camera", std::nullopt},      {"1.2.3.4 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(qzocx::ParseIpv4Text(c.text, 16), c.address) << c.text;
  // A full 16-byte field without its zero is not read past.
  const char field[20] = {'1', '9', '2', '.', '1', '6', '8', '.', '1', '.', '1', '0', '0', '0', '0', '0', '.', '1'};
  EXPECT_EQ(qzocx::ParseIpv4Text(field, 16), std::nullopt);
  EXPECT_EQ(qzocx::FormatIpv4(0xC0A8010Au), "192.168.1.10");
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0xFC, 0x0D, 0xE5};
  EXPECT_EQ(qzocx::FormatMac(mac), "00:1A:2B:FC:0D:E5");
}

// Anything negative or above 1000 becomes the limit 1000, while 0 through 1000 pass unchanged.
TEST(PacketDelay, AboveTheLimitOrNegativeIsTheLimit) {
  EXPECT_EQ(qzocx::ClampPacketDelay(1200), 1000);
  EXPECT_EQ(qzocx::ClampPacketDelay(-5), 1000);
  EXPECT_EQ(qzocx::ClampPacketDelay(1000), 1000);
  EXPECT_EQ(qzocx::ClampPacketDelay(0), 0);
  EXPECT_EQ(qzocx::ClampPacketDelay(250), 250);
}

// Editing the cycle below the high time shortens the high time and asks for the high field to be
// rewritten. Editing the high time beyond the cycle also limits it to the cycle, but the edit is
// kept as typed. A negative cycle or high time sends nothing.
TEST(PwmEdit, HighTimeWithinTheCycleAndNoNegatives) {
  struct Case {
    bool cycleEdit;
    int32_t cycle, high;
    bool sent;
    int32_t sentCycle, sentHigh;
    bool rewrite;
  } cases[] = {
      {true, 150, 200, true, 150, 150, true},   // the cycle shortens the high time
      {true, 300, 200, true, 300, 200, false},
      {false, 150, 200, true, 150, 150, false},  // the high time is limited, its edit kept
      {false, 300, 200, true, 300, 200, false},
      {true, -1, 50, false, 0, 0, false},
      {false, -1, 50, false, 0, 0, false},
      {true, 100, -5, false, 0, 0, false},
      {false, 100, -5, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    const std::optional<qzocx::PwmRequest> r =
        c.cycleEdit ? qzocx::PwmFromCycleEdit(c.cycle, c.high) : qzocx::PwmFromHighEdit(c.cycle, c.high);
    ASSERT_EQ(r.has_value(), c.sent) << c.cycle << "/" << c.high;
    if (!r) continue;
    EXPECT_EQ(r->cycle, c.sentCycle);
    EXPECT_EQ(r->high, c.sentHigh);
    EXPECT_EQ(r->rewriteHigh, c.rewrite);
  }
}

// The plot side is the smaller of w − 30 and h − 20: 300×200 gives min(270, 180) = 180, and
// 100×300 gives 70. A side of 0 or less, as with 30×20, draws nothing.
TEST(GammaCurve, PlotSizeStepAndSegments) {
  std::vector<uint16_t> identity(4096);
  for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<uint16_t>(i);
  struct Case {
    int w, h;
    bool drawn;
    int a, step;
    size_t segments;
  } cases[] = {
      {300, 200, true, 180, 2, 16},   // every sixteenth sample
      {300, 300, true, 270, 1, 32},   // every eighth
      {100, 300, true, 70, 4, 8},     // narrow: a = w - 30
      {31, 21, true, 1, 256, 1},
      {30, 20, false, 0, 0, 0},       // no room for a plot
      {20, 10, false, 0, 0, 0},
      {0, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const qzocx::GammaCurvePlan plan = qzocx::PlanGammaCurve(c.w, c.h, identity.data());
    EXPECT_EQ(plan.drawn, c.drawn) << c.w << "x" << c.h;
    EXPECT_EQ(plan.plotSize, c.a) << c.w << "x" << c.h;
    EXPECT_EQ(plan.step, c.step) << c.w << "x" << c.h;
    EXPECT_EQ(plan.segments.size(), c.segments) << c.w << "x" << c.h;
  }
  // The identity runs corner to corner of the 180-pixel plot.
  const qzocx::GammaCurvePlan plan = qzocx::PlanGammaCurve(300, 200, identity.data());
  // The plot's bottom-left corner is (10, 195) in a 300×200 box, and the curve climbs to the
  // top-right corner (190, 15), 180 pixels each way.
  EXPECT_EQ(plan.segments.front().from, (qz::gdi::Point{10, 195}));
  EXPECT_EQ(plan.segments[0].to, (qz::gdi::Point{21, 183}));  // 16 x 180 / 255 = 11.29, truncated
  EXPECT_EQ(plan.segments.back().to, (qz::gdi::Point{190, 15}));
}

// A flat table (every entry 2048) still draws 16 segments. The box {40,50,340,250} is 300×200, so
// it plans like the 300×200 case above.
TEST(GammaCurve, DrawsIntoTheBoxOrOnlyClearsATinyOne) {
  std::vector<uint16_t> lut(4096, 2048);
  qz::gdi::RecordingDc dc;
  qzocx::DrawGammaCurve(dc, {40, 50, 340, 250}, lut.data());
  EXPECT_EQ(dc.Count(qz::gdi::DcOp::FillRect), 1u);
  // Two axes plus the 16 curve segments give 18 LineTo calls.
  EXPECT_EQ(dc.Count(qz::gdi::DcOp::LineTo), 2u + 16u);
  const auto lines = dc.CallsOf(qz::gdi::DcOp::LineTo);
  // The axis runs to (10, 195) in plot coordinates, offset by the box origin (40, 50), giving (50,
  // 245).
  EXPECT_EQ(lines.front().args, (std::vector<int>{50, 245}));  // the vertical axis in page coordinates
  EXPECT_EQ(lines.front().pen, qz::gdi::SolidPen(2, 0));

  qz::gdi::RecordingDc tiny;
  qzocx::DrawGammaCurve(tiny, {0, 0, 20, 10}, lut.data());
  // A 20×10 box leaves no room for a plot, so it is only filled and nothing is drawn.
  EXPECT_EQ(tiny.Count(qz::gdi::DcOp::FillRect), 1u);
  EXPECT_EQ(tiny.Count(qz::gdi::DcOp::LineTo), 0u);
}

}  // namespace
