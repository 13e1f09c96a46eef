#include "sim/sensors/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "camera/usb/drp_tables.h"

namespace qzsim {
namespace {

// Where a family keeps its frame and line lengths.
enum class LengthSource : uint8_t {
  kSensor,    // the sensor's own registers
  kFpgaSync,  // the FPGA's sync generator, whose timing the slave sensor follows
  // The Micron window registers: rows (0x03) and columns (0x04) less one, each read
  // out skipping as its address mode says (0x22 rows, 0x23 columns, low three bits),
  // with horizontal (0x05) and vertical (0x06) blanking.
  kMt9t001Window,  // a row is the columns read out, the blanking and 369 clocks more
  kMt9m001Window,  // skipping every other row (0x20 bit 4) or column (bit 3); a row is the
                   // columns read out, the blanking and 225 clocks more
  kMt9p031Window,  // a row is two clocks a column pair read out, the blanking and one,
                   // at least 346 clocks a skipped column and 486 more, twice over
  // The MT9V024's window: rows (0x03) and columns (0x04) as they are, binned by the
  // read mode (0x0D: rows bits 0-1, columns bits 2-3, a power of two each), with
  // horizontal (0x05) and vertical (0x06) blanking; a row is its columns and blanking.
  kMt9v024Window,
  // The OV7725 reads its full VGA frame whatever the window: 510 lines of 784 clocks.
  kOv7725Vga,
  // The sync generator of the cooled camera and of the IMX533's USB camera: frame
  // lines less one in 35 (low 16 bits) and 37 (the bits above), line clocks less 19 in 36.
  kCooledSync,
  kRow,  // (a model's clock entry) where the family's row says
};

// A value spread over registers: `count` byte registers from `address` up, low byte
// first (or high byte first), or (count 0) one 16-bit register; `bits` wide, counting
// `scale` lines or clocks a step.
struct RegisterField {
  uint16_t address = 0;  // none: the family keeps no such register
  uint8_t count = 0;
  uint8_t bits = 0;
  bool highFirst = false;
  double scale = 1.0;
};

// How a family's registers say how long it exposes, where that can outlast the frame.
enum class ExposureKind : uint8_t {
  kNone,              // never longer than the frame: the driver stretches the frame length itself
  kLines,             // `shutter` holds the exposure in lines
  kLinesHighLow,      // the exposure in lines, `frames` its high 16 bits and `shutter` its low
  kFramesAndShutter,  // `frames` whole frames more, less `shutter` lines: (frames + 1) x frame - shutter
  kDividedShutter,    // frame x line divider (`frames` code 2: x2, 3: x4) - shutter
};

// How the sensor clock of a model comes about.
enum class ClockKind : uint8_t {
  kNone,     // ends the list
  kFixed,    // `hz`, whatever the host does
  kDrp,      // the FPGA's PLL, reprogrammed through its DRP: `hz` x M / D / output divider e
  kCommand,  // the camera's clock command: `hz` x byte 0 / byte 1 / byte 4
  kSensorPll,  // the sensor's own PLL: `hz` x multiplier / pre-divider / both dividers
  kMt9t001Divider,  // `hz` over twice the clock divider 0x0A (0: undivided)
  kMt9p031Pll,      // `hz` x M / (N + 1) / (P1 + 1): M and N in 0x11, P1 in 0x12, used where 0x10 says
  kOv7725Prescaler,  // `hz` over the clock prescaler 0x11 (low six bits) plus one, the PLL (0x0D) bypassed
};

// Registers of a sensor's own PLL (0: not there, counts as 1).
struct SensorPll {
  uint16_t multiplier = 0;  // none: the family has no PLL of its own to decode
  uint16_t preDivider = 0;
  uint16_t divider1 = 0;
  uint16_t divider2 = 0;
};

struct ModelClock {
  DeviceModelCode first, last;  // models it applies to
  ClockKind kind;
  double hz;                    // the clock (kFixed), or the reference into the PLL (the others)
  double ratio = 1.0;           // pixel clocks per cycle of that clock
  LengthSource lengths = LengthSource::kRow;  // where this model keeps the lengths
};

struct FamilyTiming {
  const char* family;              // the sensors the row describes
  SensorTypeCode sensors[4];       // zero-terminated
  LengthSource lengths;            // sensor registers or the FPGA's sync generator
  RegisterField frameLength{};     // lines per frame (kSensor)
  RegisterField lineLength{};      // pixel clocks per line (kSensor)
  ExposureKind exposure = ExposureKind::kNone;  // how the exposure can outlast the frame
  RegisterField shutter{};         // exposure lines, or lines before the frame's end
  RegisterField frames{};          // whole frames (kFramesAndShutter) or divider code (kDividedShutter)
  SensorPll pll{};                 // the sensor's PLL registers (kSensorPll)
  RegisterField clockDivider{};    // divides the pixel clock (a read-out speed code); none: 1
  ModelClock clocks[16];           // by model, the first that matches; kNone ends the list
};

constexpr SensorPll kNoPll = {};

// The IMX206, IMX183 and IMX226 run as slaves of the FPGA's sync generator; their
// shutter is 0x0B/0x0C and whole frames (or the IMX226's line divider) 0x0D/0x0E.
constexpr RegisterField kSlaveShutter = {.address = 0x0B, .count = 2, .bits = 16};
constexpr RegisterField kSlaveFrames = {.address = 0x0D, .count = 2, .bits = 16};
// The GigE models' clock generator: a 36 MHz reference.
constexpr ModelClock kGigeCommandClock = {
    .first = 200, .last = 203, .kind = ClockKind::kCommand, .hz = 36e6};

// Sony sensors that keep frame lines (3 bytes, 20 bits) and line clocks (2 bytes) in
// their own registers, a long exposure stretching the frame length itself, and whose
// pixel clock is 11/8 of the clock the camera feeds them (the DRP's PLL on model 100,
// the clock command on the GigE models; fixed on 110 and 205).
constexpr double kSonyClockRatio = 1.375;
constexpr FamilyTiming SonyRow(const char* family, std::initializer_list<SensorTypeCode> codes, uint16_t frameLength,
                               uint16_t lineLength) {
  FamilyTiming row = {
      .family = family,
      .sensors = {},
      .lengths = LengthSource::kSensor,
      .frameLength = {.address = frameLength, .count = 3, .bits = 20},
      .lineLength = {.address = lineLength, .count = 2, .bits = 16},
      .clocks = {{.first = 100, .last = 100, .kind = ClockKind::kDrp, .hz = 26e6, .ratio = kSonyClockRatio},
                 {.first = 110, .last = 110, .kind = ClockKind::kFixed, .hz = 74.25e6},
                 {.first = 200, .last = 204, .kind = ClockKind::kCommand, .hz = 36e6, .ratio = kSonyClockRatio},
                 {.first = 205, .last = 205, .kind = ClockKind::kFixed, .hz = 74.25e6}}};
  size_t i = 0;
  for (SensorTypeCode code : codes) row.sensors[i++] = code;
  return row;
}

// The Aptina sensors keep frame lines (0x300A), line clocks (0x300C) and the
// exposure in lines (0x3012) in 16-bit registers; an exposure longer than the frame
// lengthens it. Their clock is their own PLL's: where the drivers know a model's
// full-speed clock, that clock over the system divider 0x302C.
constexpr SensorPll kAptinaSystemDivider = {.multiplier = 0, .preDivider = 0, .divider1 = 0x302C, .divider2 = 0};
constexpr FamilyTiming AptinaRow(const char* family, std::initializer_list<SensorTypeCode> codes,
                                 const SensorPll& pll, std::initializer_list<ModelClock> clocks) {
  FamilyTiming row = {.family = family,
                      .sensors = {},
                      .lengths = LengthSource::kSensor,
                      .frameLength = {.address = 0x300A, .count = 0, .bits = 16},
                      .lineLength = {.address = 0x300C, .count = 0, .bits = 16},
                      .exposure = ExposureKind::kLines,
                      .shutter = {.address = 0x3012, .count = 0, .bits = 16},
                      .pll = pll,
                      .clocks = {}};
  size_t i = 0;
  for (SensorTypeCode code : codes) row.sensors[i++] = code;
  i = 0;
  for (const ModelClock& clock : clocks) row.clocks[i++] = clock;
  return row;
}

constexpr ModelClock SensorPllClock(DeviceModelCode first, DeviceModelCode last, double hz, double ratio = 1.0) {
  return {.first = first, .last = last, .kind = ClockKind::kSensorPll, .hz = hz, .ratio = ratio};
}

// The AR0234's full PLL; its line length counts clocks of four pixels behind the
// parallel port, single pixels behind the serial one.
constexpr SensorPll kAptinaFullPll = {.multiplier = 0x3030, .preDivider = 0x302E, .divider1 = 0x302C,
                                      .divider2 = 0x302A};

constexpr RegisterField kMicronShutterLow = {.address = 0x09, .count = 0, .bits = 16};
constexpr RegisterField kMicronShutterHigh = {.address = 0x08, .count = 0, .bits = 16};

// The EV76C5x0 keeps frame lines (0x8C) and the exposure in lines (0x8E); its line
// is eight clocks a step of 0x84 (beside flag bits, `lineBits` wide), which a long
// exposure stretches. Its clock is 57 MHz over the ADC clock divider 0x88 (low bits).
constexpr FamilyTiming Ev76Row(const char* family, SensorTypeCode colour, SensorTypeCode mono, uint8_t lineBits) {
  return {.family = family,
          .sensors = {colour, mono},
          .lengths = LengthSource::kSensor,
          .frameLength = {.address = 0x8C, .count = 0, .bits = 16},
          .lineLength = {.address = 0x84, .count = 0, .bits = lineBits, .scale = 8.0},
          .exposure = ExposureKind::kLines,
          .shutter = {.address = 0x8E, .count = 0, .bits = 16},
          .clockDivider = {.address = 0x88, .count = 0, .bits = 4},
          .clocks = {{.first = 0, .last = 0xFFFF, .kind = ClockKind::kFixed, .hz = 57e6}}};
}

// A row with one model's clock more, where the row's list has room.
constexpr FamilyTiming WithModel(FamilyTiming row, const ModelClock& clock) {
  for (ModelClock& slot : row.clocks) {
    if (slot.kind == ClockKind::kNone) {
      slot = clock;
      break;
    }
  }
  return row;
}

// The cooled camera drives its sensors as slaves of its sync generator at 54 MHz.
constexpr ModelClock kCooledClock = {.first = 111, .last = 111, .kind = ClockKind::kFixed, .hz = 54e6,
                                     .lengths = LengthSource::kCooledSync};

constexpr FamilyTiming kFamilies[] = {
    {.family = "IMX206",
     .sensors = {16},
     .lengths = LengthSource::kFpgaSync,
     .exposure = ExposureKind::kFramesAndShutter,
     .shutter = kSlaveShutter,
     .frames = kSlaveFrames,
     .clocks = {{.first = 6, .last = 6, .kind = ClockKind::kDrp, .hz = 24e6},
                {.first = 103, .last = 103, .kind = ClockKind::kDrp, .hz = 26e6},
                kGigeCommandClock}},
    {.family = "IMX183",
     .sensors = {22, 23},
     .lengths = LengthSource::kFpgaSync,
     .exposure = ExposureKind::kFramesAndShutter,
     .shutter = kSlaveShutter,
     .frames = kSlaveFrames,
     .clocks = {{.first = 100, .last = 100, .kind = ClockKind::kDrp, .hz = 26e6},
                {.first = 110, .last = 110, .kind = ClockKind::kFixed, .hz = 72e6},
                kGigeCommandClock,
                {.first = 205, .last = 205, .kind = ClockKind::kFixed, .hz = 48e6}}},
    {.family = "IMX226",
     .sensors = {30, 31},
     .lengths = LengthSource::kFpgaSync,
     .exposure = ExposureKind::kDividedShutter,
     .shutter = kSlaveShutter,
     .frames = {.address = 0x0D, .count = 1, .bits = 8},
     .clocks = {{.first = 100, .last = 100, .kind = ClockKind::kDrp, .hz = 26e6},
                {.first = 110, .last = 110, .kind = ClockKind::kFixed, .hz = 72e6},
                kGigeCommandClock,
                {.first = 205, .last = 205, .kind = ClockKind::kFixed, .hz = 48e6}}},
    AptinaRow("AR0130", {2}, kAptinaSystemDivider, {SensorPllClock(0, 0xFFFF, 48e6)}),
    AptinaRow("AR0134", {10, 11}, kAptinaSystemDivider,
              {SensorPllClock(100, 100, 74.25e6), SensorPllClock(200, 201, 74.25e6), SensorPllClock(203, 203, 74.25e6),
               SensorPllClock(205, 205, 74.25e6), SensorPllClock(1, 3, 54e6), SensorPllClock(300, 302, 54e6),
               SensorPllClock(305, 305, 54e6), SensorPllClock(0, 0xFFFF, 48e6)}),
    // 27 MHz into the PLL.
    AptinaRow("AR0144", {52},
              {.multiplier = 0x3030, .preDivider = 0x302E, .divider1 = 0x302C, .divider2 = 0x302A},
              {SensorPllClock(0, 0xFFFF, 27e6)}),
    // 27 MHz into the PLL on the serial models, 24 MHz on the parallel ones.
    AptinaRow("AR0234", {19, 20}, kAptinaFullPll,
              {SensorPllClock(100, 106, 27e6), SensorPllClock(110, 110, 27e6), SensorPllClock(305, 305, 24e6, 0.25),
               SensorPllClock(9, 9, 24e6, 0.25)}),
    // A fixed PLL set-up at every speed.
    AptinaRow("AR0135", {71, 72}, kNoPll,
              {{.first = 0, .last = 0xFFFF, .kind = ClockKind::kFixed, .hz = 74.25e6}}),
    // Micron sensors keep their window, blanking and 32-bit shutter width (0x08 high,
    // 0x09 low) in their own registers; a shutter longer than the frame lengthens it.
    {.family = "MT9T001",
     .sensors = {1},
     .lengths = LengthSource::kMt9t001Window,
     .exposure = ExposureKind::kLinesHighLow,
     .shutter = kMicronShutterLow,
     .frames = kMicronShutterHigh,
     .clocks = {{.first = 0, .last = 0xFFFF, .kind = ClockKind::kMt9t001Divider, .hz = 48e6}}},
    // A 24 MHz reference into the sensor's PLL.
    {.family = "MT9P031",
     .sensors = {3, 4},
     .lengths = LengthSource::kMt9p031Window,
     .exposure = ExposureKind::kLinesHighLow,
     .shutter = kMicronShutterLow,
     .frames = kMicronShutterHigh,
     .clocks = {{.first = 0, .last = 0xFFFF, .kind = ClockKind::kMt9p031Pll, .hz = 24e6}}},
    // The MT9M001's clock: the FPGA's PLL from 24 MHz where the host programs it,
    // 48 MHz where the camera fixes it. The exposure is the shutter width 0x09 in lines.
    {.family = "MT9M001",
     .sensors = {7, 12},
     .lengths = LengthSource::kMt9m001Window,
     .exposure = ExposureKind::kLines,
     .shutter = kMicronShutterLow,
     .clocks = {{.first = 1, .last = 3, .kind = ClockKind::kDrp, .hz = 24e6},
                {.first = 0, .last = 0, .kind = ClockKind::kFixed, .hz = 48e6},
                {.first = 205, .last = 205, .kind = ClockKind::kFixed, .hz = 48e6}}},
    // A fixed clock per model: 48 MHz on the ones the driver knows, 24 MHz elsewhere.
    // The exposure is the coarse shutter width 0x0B in lines.
    {.family = "MT9V024",
     .sensors = {5, 6},
     .lengths = LengthSource::kMt9v024Window,
     .exposure = ExposureKind::kLines,
     .shutter = {.address = 0x0B, .count = 0, .bits = 16},
     .clocks = {{.first = 1, .last = 3, .kind = ClockKind::kFixed, .hz = 48e6},
                {.first = 200, .last = 201, .kind = ClockKind::kFixed, .hz = 48e6},
                {.first = 203, .last = 203, .kind = ClockKind::kFixed, .hz = 48e6},
                {.first = 205, .last = 205, .kind = ClockKind::kFixed, .hz = 48e6},
                {.first = 300, .last = 302, .kind = ClockKind::kFixed, .hz = 48e6},
                {.first = 305, .last = 305, .kind = ClockKind::kFixed, .hz = 48e6},
                {.first = 0, .last = 0xFFFF, .kind = ClockKind::kFixed, .hz = 24e6}}},
    // The OV7725 from a 24 MHz input; its exposure never outlasts the frame.
    {.family = "OV7725",
     .sensors = {18},
     .lengths = LengthSource::kOv7725Vga,
     .clocks = {{.first = 0, .last = 0xFFFF, .kind = ClockKind::kOv7725Prescaler, .hz = 24e6}}},
    // The SC130GS keeps half its frame lines (0x320E/0x320F) and line clocks
    // (0x320C/0x320D), high byte first, and its exposure in eighths of a line
    // (0x3E01/0x3E02); a global shutter, it reads out only once the exposure ends.
    // Its clock is fixed where the camera does not program it.
    {.family = "SC130GS",
     .sensors = {53, 54},
     .lengths = LengthSource::kSensor,
     .frameLength = {.address = 0x320E, .count = 2, .bits = 16, .highFirst = true, .scale = 2.0},
     .lineLength = {.address = 0x320C, .count = 2, .bits = 16, .highFirst = true, .scale = 2.0},
     .exposure = ExposureKind::kLines,
     .shutter = {.address = 0x3E01, .count = 2, .bits = 16, .highFirst = true, .scale = 0.125},
     .clocks = {{.first = 110, .last = 110, .kind = ClockKind::kFixed, .hz = 201.47904e6}}},
    // The PYTHON1300 counts its frame time (0xC8) and exposure (0xC9) in units of
    // the timer multiplier's (0xC7) clocks; its clock is the one the host programmed.
    {.family = "PYTHON1300",
     .sensors = {28, 29},
     .lengths = LengthSource::kSensor,
     .frameLength = {.address = 0xC8, .count = 0, .bits = 16},
     .lineLength = {.address = 0xC7, .count = 0, .bits = 16},
     .exposure = ExposureKind::kLines,
     .shutter = {.address = 0xC9, .count = 0, .bits = 16},
     .clocks = {{.first = 100, .last = 100, .kind = ClockKind::kDrp, .hz = 26e6}, kGigeCommandClock}},
    Ev76Row("EV76C560", 24, 25, 15),
    Ev76Row("EV76C570", 26, 27, 11),
    // The IMX533 and IMX294 run as slaves of their USB camera's sync generator. The
    // IMX533 exposes the frame times its divider (0x0012 code 2: x2, 3: x4) less its
    // shutter (0x0016/0x0017, two lines a step); the IMX294's frame holds its exposure.
    {.family = "IMX533",
     .sensors = {38},
     .lengths = LengthSource::kCooledSync,
     .exposure = ExposureKind::kDividedShutter,
     .shutter = {.address = 0x0016, .count = 2, .bits = 15, .scale = 2.0},
     .frames = {.address = 0x0012, .count = 0, .bits = 8},
     .clocks = {{.first = 107, .last = 107, .kind = ClockKind::kFixed, .hz = 72e6}}},
    {.family = "IMX294",
     .sensors = {39},
     .lengths = LengthSource::kCooledSync,
     .clocks = {{.first = 107, .last = 107, .kind = ClockKind::kFixed, .hz = 24e6}}},
    // The IMX377 keeps frame lines (0x30F7-0x30F9, 20 bits) and line clocks
    // (0x30F5/0x30F6); its exposure is whole frames (0x300D/0x300E) more less the
    // shutter (0x300B/0x300C), laid out as the slave sensors' are, at 72 MHz.
    {.family = "IMX377",
     .sensors = {70},
     .lengths = LengthSource::kSensor,
     .frameLength = {.address = 0x30F7, .count = 3, .bits = 20},
     .lineLength = {.address = 0x30F5, .count = 2, .bits = 16},
     .exposure = ExposureKind::kFramesAndShutter,
     .shutter = {.address = 0x300B, .count = 2, .bits = 16},
     .frames = {.address = 0x300D, .count = 2, .bits = 16},
     .clocks = {{.first = 110, .last = 110, .kind = ClockKind::kFixed, .hz = 72e6},
                {.first = 205, .last = 205, .kind = ClockKind::kFixed, .hz = 72e6}}},
    // The IMX577 keeps frame lines (0x0340/0x0341) and line clocks (0x0342/0x0343)
    // high byte first where the standard sensor map has them, lengthening the frame
    // itself for a long exposure, at 420 MHz.
    {.family = "IMX577",
     .sensors = {74},
     .lengths = LengthSource::kSensor,
     .frameLength = {.address = 0x0340, .count = 2, .bits = 16, .highFirst = true},
     .lineLength = {.address = 0x0342, .count = 2, .bits = 16, .highFirst = true},
     .clocks = {{.first = 110, .last = 110, .kind = ClockKind::kFixed, .hz = 420e6},
                {.first = 205, .last = 205, .kind = ClockKind::kFixed, .hz = 420e6}}},
    // The MT9J003 keeps frame lines (0x0340), line length (0x0342, two pixels a clock)
    // and exposure lines (0x0202) where the standard sensor map has them; its row
    // speed (0x3016, low bits) divides the clock, and each model's PLL set-up gives
    // one clock.
    {.family = "MT9J003",
     .sensors = {8, 9},
     .lengths = LengthSource::kSensor,
     .frameLength = {.address = 0x0340, .count = 0, .bits = 16},
     .lineLength = {.address = 0x0342, .count = 0, .bits = 16},
     .exposure = ExposureKind::kLines,
     .shutter = {.address = 0x0202, .count = 0, .bits = 16},
     .clockDivider = {.address = 0x3016, .count = 0, .bits = 3},
     .clocks = {{.first = 100, .last = 100, .kind = ClockKind::kFixed, .hz = 80e6, .ratio = 2.0},
                {.first = 110, .last = 110, .kind = ClockKind::kFixed, .hz = 80e6, .ratio = 2.0},
                {.first = 200, .last = 201, .kind = ClockKind::kFixed, .hz = 80e6, .ratio = 2.0},
                {.first = 203, .last = 203, .kind = ClockKind::kFixed, .hz = 80e6, .ratio = 2.0},
                {.first = 205, .last = 205, .kind = ClockKind::kFixed, .hz = 80e6, .ratio = 2.0},
                {.first = 108, .last = 108, .kind = ClockKind::kFixed, .hz = 79.625e6, .ratio = 2.0},
                {.first = 1, .last = 3, .kind = ClockKind::kFixed, .hz = 48e6, .ratio = 2.0},
                {.first = 7, .last = 7, .kind = ClockKind::kFixed, .hz = 48e6, .ratio = 2.0},
                {.first = 9, .last = 9, .kind = ClockKind::kFixed, .hz = 48e6, .ratio = 2.0},
                {.first = 300, .last = 302, .kind = ClockKind::kFixed, .hz = 48e6, .ratio = 2.0},
                {.first = 305, .last = 305, .kind = ClockKind::kFixed, .hz = 48e6, .ratio = 2.0},
                {.first = 0, .last = 0xFFFF, .kind = ClockKind::kFixed, .hz = 36e6, .ratio = 2.0}}},
    // Frame and line lengths at 0x10 and 0x14 of their register block.
    SonyRow("IMX297", {42, 43}, 0x0210, 0x0214),
    SonyRow("IMX287", {46, 47}, 0x0210, 0x0214),
    SonyRow("IMX296", {48, 49}, 0x3010, 0x3014),
    WithModel(SonyRow("IMX990", {57, 59}, 0x30D4, 0x30D8), kCooledClock),
    {.family = "IMX992",
     .sensors = {73},
     .lengths = LengthSource::kCooledSync,
     .clocks = {kCooledClock}},
    SonyRow("IMX487", {58}, 0x30D4, 0x30D8),
    {.family = "JXF28P",
     .sensors = {67},
     .lengths = LengthSource::kSensor,
     .frameLength = {.address = 0x22, .count = 2, .bits = 16},
     .lineLength = {.address = 0x20, .count = 2, .bits = 16},
     .clocks = {{.first = 0, .last = 0xFFFF, .kind = ClockKind::kFixed, .hz = 43.2e6}}},
};

const FamilyTiming* FindFamily(SensorTypeCode sensor) {
  if (sensor == 0) return nullptr;
  for (const FamilyTiming& row : kFamilies) {
    for (SensorTypeCode s : row.sensors) {
      if (s == 0) break;
      if (s == sensor) return &row;
    }
  }
  return nullptr;
}

// False when a register of the field was never written.
bool ReadField(const SensorRegisters& regs, const RegisterField& field, uint32_t* value) {
  uint32_t v = 0;
  if (field.count == 0) {
    auto it = regs.find(field.address);
    if (it == regs.end()) return false;
    v = it->second;
  } else {
    for (uint8_t i = 0; i < field.count; ++i) {
      auto it = regs.find(static_cast<uint16_t>(field.address + i));
      if (it == regs.end()) return false;
      const int byte = field.highFirst ? field.count - 1 - i : i;
      v |= static_cast<uint32_t>(it->second & 0xFF) << (8 * byte);
    }
  }
  *value = field.bits >= 32 ? v : v & ((1u << field.bits) - 1);
  return true;
}

bool Fpga(const std::map<uint32_t, uint32_t>& regs, uint32_t reg, uint32_t* value) {
  auto it = regs.find(reg);
  if (it == regs.end()) return false;
  *value = it->second;
  return true;
}

// The FPGA's sync generator: frame lines and line clocks as its registers hold them
// less one (USB 35 frame, 36 line less the sync width, 37 sync width; GigE 31 frame
// in the top half and line in the bottom, 32 sync width).
bool ReadSync(const TimingInputs& in, uint32_t* lines, uint32_t* clocks) {
  if (in.fpgaRegs == nullptr) return false;
  uint32_t a = 0, b = 0, c = 0;
  if (in.gige) {
    if (!Fpga(*in.fpgaRegs, 31, &a) || !Fpga(*in.fpgaRegs, 32, &c)) return false;
    b = a & 0xFFFF;
    a >>= 16;
    c &= 0xFF;
  } else {
    if (!Fpga(*in.fpgaRegs, 35, &a) || !Fpga(*in.fpgaRegs, 36, &b) || !Fpga(*in.fpgaRegs, 37, &c)) return false;
    a &= 0xFFFF, b &= 0xFFFF, c &= 0xFF;
  }
  *lines = a + 1;
  *clocks = b + c + 2;
  return true;
}

// One divider of the PLL from its count word: low and high times, or 1 where the
// no-count bit is set.
uint32_t Divider(uint32_t countWord) {
  if (countWord & 0x1000) return 1;
  return (countWord & 0x3F) + ((countWord >> 6) & 0x3F);
}

// The PLL's output clock from the DRP registers the host wrote: reference x M / D / e.
// Where each counter's bits sit in the DRP is the FPGA PLL's own register map, the
// same one the host's loader writes by.
bool DrpClock(const TimingInputs& in, double reference, double* hz) {
  if (in.drp == nullptr || !in.drpWritten) return false;
  uint32_t m = 0, d = 0, e = 0;
  for (const qz::usb::DrpRegisterLayout& layout : qz::usb::DrpRegisters()) {
    const uint16_t value = in.drp[layout.address & 0x1F];
    for (size_t i = 0; i < layout.bits.size(); ++i) {
      const qz::usb::DrpBit& bit = layout.bits[i];
      if (bit.bit >= 32) continue;
      const uint32_t set = (value >> (15 - i)) & 1u;
      switch (bit.source) {
        case qz::usb::DrpSource::kM: m |= set << bit.bit; break;
        case qz::usb::DrpSource::kD: d |= set << bit.bit; break;
        case qz::usb::DrpSource::kE: e |= set << bit.bit; break;
        default: break;
      }
    }
  }
  const uint32_t mul = Divider(m), div = Divider(d), out = Divider(e);
  if (mul == 0 || div == 0 || out == 0) return false;
  *hz = reference * mul / div / out;
  return true;
}

// A PLL register's value; an absent register counts as 1, an unwritten or zero one
// as not programmed.
bool PllFactor(const SensorRegisters& regs, uint16_t reg, double* factor) {
  if (reg == 0) {
    *factor = 1.0;
    return true;
  }
  auto it = regs.find(reg);
  if (it == regs.end() || it->second == 0) return false;
  *factor = it->second;
  return true;
}

bool SensorPllClock(const SensorPll& pll, const SensorRegisters& regs, double reference, double* hz) {
  double m = 1, n = 1, p1 = 1, p2 = 1;
  if (!PllFactor(regs, pll.multiplier, &m) || !PllFactor(regs, pll.preDivider, &n) ||
      !PllFactor(regs, pll.divider1, &p1) || !PllFactor(regs, pll.divider2, &p2)) {
    return false;
  }
  *hz = reference * m / n / p1 / p2;
  return true;
}

uint32_t RegisterOr(const SensorRegisters& regs, uint16_t reg, uint32_t otherwise) {
  auto it = regs.find(reg);
  return it == regs.end() ? otherwise : it->second;
}

bool Mt9p031PllClock(const SensorRegisters& regs, double reference, double* hz) {
  const uint32_t control = RegisterOr(regs, 0x10, 0x50);
  if ((control & 0x2) == 0) {  // the PLL bypassed
    *hz = reference;
    return true;
  }
  auto config = regs.find(0x11);
  auto divider = regs.find(0x12);
  if (config == regs.end() || divider == regs.end()) return false;
  const uint32_t m = config->second >> 8;
  const uint32_t n = (config->second & 0x3F) + 1;
  const uint32_t p1 = (divider->second & 0x1F) + 1;
  if (m == 0) return false;
  *hz = reference * m / n / p1;
  return true;
}

bool SourceClockHz(const FamilyTiming& row, const ModelClock& clock, const TimingInputs& in, double* hz) {
    switch (clock.kind) {
      case ClockKind::kFixed:
        *hz = clock.hz;
        return true;
      case ClockKind::kDrp:
        return DrpClock(in, clock.hz, hz);
      case ClockKind::kCommand: {
        const uint8_t* c = in.clockCommand;
        if (c == nullptr || c[1] == 0 || c[4] == 0) return false;
        *hz = clock.hz * c[0] / c[1] / c[4];
        return *hz > 0.0;
      }
      case ClockKind::kSensorPll:
        return SensorPllClock(row.pll, *in.sensorRegs, clock.hz, hz);
      case ClockKind::kMt9t001Divider: {
        const uint32_t divider = RegisterOr(*in.sensorRegs, 0x0A, 0) & 0x7F;
        *hz = divider == 0 ? clock.hz : clock.hz / (2.0 * divider);
        return true;
      }
      case ClockKind::kMt9p031Pll:
        return Mt9p031PllClock(*in.sensorRegs, clock.hz, hz);
      case ClockKind::kOv7725Prescaler: {
        auto prescaler = in.sensorRegs->find(0x11);
        if (prescaler == in.sensorRegs->end() || (RegisterOr(*in.sensorRegs, 0x0D, 0) & 0xC0) != 0) return false;
        *hz = clock.hz / ((prescaler->second & 0x3F) + 1);
        return true;
      }
      case ClockKind::kNone:
        break;
    }
  return false;
}

const ModelClock* MatchClock(const FamilyTiming& row, DeviceModelCode model) {
  for (const ModelClock& clock : row.clocks) {
    if (clock.kind == ClockKind::kNone) break;
    if (model >= clock.first && model <= clock.last) return &clock;
  }
  return nullptr;
}

bool ModelClockHz(const FamilyTiming& row, const ModelClock& clock, const TimingInputs& in, double* hz) {
  if (!SourceClockHz(row, clock, in, hz)) return false;
  *hz *= clock.ratio;
  return true;
}

bool ReadCooledSync(const TimingInputs& in, uint32_t* lines, uint32_t* clocks) {
  if (in.fpgaRegs == nullptr) return false;
  uint32_t low = 0, line = 0, high = 0;
  if (!Fpga(*in.fpgaRegs, 35, &low) || !Fpga(*in.fpgaRegs, 36, &line) || !Fpga(*in.fpgaRegs, 37, &high)) return false;
  *lines = (((high & 0xFFFF) << 16) | (low & 0xFFFF)) + 1;
  *clocks = (line & 0xFFFF) + 19;
  return true;
}

// Exposure lines the registers encode; false when they encode none.
bool ExposureLines(const FamilyTiming& row, const SensorRegisters& regs, uint32_t frameLines, double* lines) {
  uint32_t shutter = 0, frames = 0;
  switch (row.exposure) {
    case ExposureKind::kNone:
      return false;
    case ExposureKind::kLines:
      if (!ReadField(regs, row.shutter, &shutter)) return false;
      *lines = shutter * row.shutter.scale;
      return true;
    case ExposureKind::kLinesHighLow:
      if (!ReadField(regs, row.shutter, &shutter)) return false;
      ReadField(regs, row.frames, &frames);  // unwritten: no high bits
      *lines = static_cast<double>(frames) * 65536.0 + shutter;
      return true;
    case ExposureKind::kFramesAndShutter: {
      if (!ReadField(regs, row.shutter, &shutter)) return false;
      ReadField(regs, row.frames, &frames);  // unwritten: no whole frames
      const double total = (static_cast<double>(frames) + 1.0) * frameLines;
      *lines = total > shutter ? total - shutter : 0.0;
      return true;
    }
    case ExposureKind::kDividedShutter: {
      if (!ReadField(regs, row.shutter, &shutter)) return false;
      ReadField(regs, row.frames, &frames);
      const double factor = frames == 3 ? 4.0 : frames == 2 ? 2.0 : 1.0;
      const double total = factor * frameLines;
      const double before = shutter * row.shutter.scale;
      *lines = total > before ? total - before : 0.0;
      return true;
    }
  }
  return false;
}

// The Micron window: false until the window and blanking are written.
bool MicronWindow(LengthSource kind, const SensorRegisters& regs, uint32_t* lines, uint32_t* clocks) {
  auto rows = regs.find(0x03), columns = regs.find(0x04), hb = regs.find(0x05), vb = regs.find(0x06);
  if (rows == regs.end() || columns == regs.end() || hb == regs.end() || vb == regs.end()) return false;
  uint32_t rowSkip = (RegisterOr(regs, 0x22, 0) & 0x7) + 1;
  uint32_t columnSkip = (RegisterOr(regs, 0x23, 0) & 0x7) + 1;
  if (kind == LengthSource::kMt9m001Window) {
    const uint32_t readMode = RegisterOr(regs, 0x20, 0);
    rowSkip = (readMode & 0x10) != 0 ? 2 : 1;
    columnSkip = (readMode & 0x08) != 0 ? 2 : 1;
  }
  const uint32_t sensorRows = uint32_t{rows->second} + 1, sensorColumns = uint32_t{columns->second} + 1;
  *lines = (sensorRows + rowSkip - 1) / rowSkip + vb->second;
  if (kind == LengthSource::kMt9t001Window || kind == LengthSource::kMt9m001Window) {
    const uint32_t overhead = kind == LengthSource::kMt9t001Window ? 369 : 225;
    *clocks = (sensorColumns + columnSkip - 1) / columnSkip + overhead + hb->second;
  } else {
    const uint32_t step = 2 * columnSkip;
    const uint32_t half = std::max((sensorColumns + step - 1) / step + hb->second + 1, 346 * (columnSkip - 1) + 486);
    *clocks = 2 * half;
  }
  return true;
}

// The MT9V024's window: false until the window and blanking are written.
bool Mt9v024Window(const SensorRegisters& regs, uint32_t* lines, uint32_t* clocks) {
  auto rows = regs.find(0x03), columns = regs.find(0x04), hb = regs.find(0x05), vb = regs.find(0x06);
  if (rows == regs.end() || columns == regs.end() || hb == regs.end() || vb == regs.end()) return false;
  const uint32_t mode = RegisterOr(regs, 0x0D, 0);
  const uint32_t rowBin = 1u << (mode & 0x3), columnBin = 1u << ((mode >> 2) & 0x3);
  *lines = (uint32_t{rows->second} + rowBin - 1) / rowBin + vb->second;
  *clocks = (uint32_t{columns->second} + columnBin - 1) / columnBin + hb->second;
  return true;
}

}  // namespace

bool HasFrameTimingRow(SensorTypeCode sensor) { return FindFamily(sensor) != nullptr; }

bool DecodeFrameTiming(const TimingInputs& in, DecodedTiming* out) {
  const FamilyTiming* row = FindFamily(in.sensor);
  if (row == nullptr || in.sensorRegs == nullptr || out == nullptr) return false;
  const ModelClock* clock = MatchClock(*row, in.model);
  if (clock == nullptr) return false;
  const LengthSource lengths = clock->lengths == LengthSource::kRow ? row->lengths : clock->lengths;
  DecodedTiming t;
  if (lengths == LengthSource::kFpgaSync) {
    if (!ReadSync(in, &t.frameLines, &t.lineClocks)) return false;
  } else if (lengths == LengthSource::kCooledSync) {
    if (!ReadCooledSync(in, &t.frameLines, &t.lineClocks)) return false;
  } else if (lengths == LengthSource::kMt9t001Window || lengths == LengthSource::kMt9m001Window ||
             lengths == LengthSource::kMt9p031Window) {
    if (!MicronWindow(lengths, *in.sensorRegs, &t.frameLines, &t.lineClocks)) return false;
  } else if (lengths == LengthSource::kOv7725Vga) {
    t.frameLines = 510;
    t.lineClocks = 784;
  } else if (lengths == LengthSource::kMt9v024Window) {
    if (!Mt9v024Window(*in.sensorRegs, &t.frameLines, &t.lineClocks)) return false;
  } else if (!ReadField(*in.sensorRegs, row->frameLength, &t.frameLines) ||
             !ReadField(*in.sensorRegs, row->lineLength, &t.lineClocks)) {
    return false;
  } else {
    t.frameLines = static_cast<uint32_t>(t.frameLines * row->frameLength.scale);
    t.lineClocks = static_cast<uint32_t>(t.lineClocks * row->lineLength.scale);
  }
  if (t.frameLines == 0 || t.lineClocks == 0) return false;
  if (!ModelClockHz(*row, *clock, in, &t.pixelClockHz) || !(t.pixelClockHz > 0.0)) return false;
  if (row->clockDivider.bits != 0) {
    uint32_t divider = 0;
    if (!ReadField(*in.sensorRegs, row->clockDivider, &divider) || divider == 0) return false;
    t.pixelClockHz /= divider;
  }
  const double lineUs = t.lineClocks * 1e6 / t.pixelClockHz;
  t.frameUs = t.frameLines * lineUs;
  double lines = 0.0;
  if (ExposureLines(*row, *in.sensorRegs, t.frameLines, &lines)) t.exposureUs = lines * lineUs;
  const double period = std::max(t.frameUs, t.exposureUs);
  constexpr double kMaxUs = static_cast<double>(std::numeric_limits<uint32_t>::max());
  t.periodUs = period >= kMaxUs ? std::numeric_limits<uint32_t>::max()
                                : std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(period)));
  *out = t;
  return true;
}

uint32_t PacedFramePeriodUs(const TimingInputs& in) {
  DecodedTiming t;
  return DecodeFrameTiming(in, &t) ? t.periodUs : 0;
}

}  // namespace qzsim
