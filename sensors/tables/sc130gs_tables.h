#pragma once
// Constant data of the SC130GS driver: reset recipes, camera set-up and timing by
// model, gain bands and the configuration list.
#include <cstddef>
#include <cstdint>

#include "sensors/aptina_family_base.h"
#include "sensors/sensor_records.h"  // SensorClockSetting
#include "sensors/sensor_driver_base.h"

namespace sc130gs {

inline constexpr uint8_t kBusAddress = 0x60;
inline constexpr uint8_t kBusMode = 0x12;  // two address bytes, one data byte
inline constexpr ModelSet kDrivenModels = Models(110, 9, 201, 205);

inline constexpr ResetRecipe kReset[] = {
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(9), .steps = {GpioPulse(23)}},
    {.models = Models(201, 205), .steps = {FpgaPulse()}},
};

// Registers the driver computes.
inline constexpr uint16_t kRegStream = 0x0100;      // 1 streams, 0 stands by
inline constexpr uint16_t kRegExposureHigh = 0x3E01;  // exposure in eighths of a line
inline constexpr uint16_t kRegExposureLow = 0x3E02;
inline constexpr uint16_t kRegCoarseGain = 0x3E08;
inline constexpr uint16_t kRegFineGain = 0x3E09;
inline constexpr uint16_t kRegTriggerSelect = 0x3225;
inline constexpr uint16_t kRegTriggerMode = 0x3234;
inline constexpr uint16_t kTriggerModeOff = 0x30;
inline constexpr uint16_t kTriggerModeOn = 0xA3;

inline constexpr uint16_t kWindowXMargin = 12;
inline constexpr uint16_t kWindowYMargin = 5;

// Data-format word parts: set-up, streaming, standby.
inline constexpr uint16_t kFormatSetup = 0x0D;
inline constexpr uint16_t kFormatStreaming = 0x8D;
inline constexpr uint16_t kFormatStandby = 0x10D;

// The line length counts periods of this fixed clock (201.47904 MHz).
inline constexpr double kClockPeriodNs = 4.963295437580008;

// Exposure limits in lines, and in microseconds while the camera times the exposure.
inline constexpr uint32_t kExposureLinesMax = 7168;
inline constexpr uint32_t kTriggerExposureMinUs = 15;
inline constexpr uint32_t kTriggerExposureMaxUs = 1000000;

// What InitSensor and SetFrameSpeed do on one camera model.
struct ModelRow {
  ModelSet models = {};
  bool setClock = false;          // imginf::SetSensorClock(clock), then a 10 ms wait
  bool clockResultChecked = true;
  SensorClockSetting clock = {};
  uint32_t lineLength8 = 0;       // clock periods per line at 8 bits
  uint32_t lineLength12 = 0;      // at 12 bits (the 8-bit length where the model has none)
  uint32_t frameLength[3] = {};   // lines by speed index
};
inline constexpr ModelRow kModelRows[] = {
    {.models = Models(110), .lineLength8 = 1596, .lineLength12 = 3192, .frameLength = {3156, 2104, 1052}},
    {.models = Models(9), .setClock = true, .clockResultChecked = false,
     .clock = {.multiplier = 9, .inputDivider = 16, .out0Divider = 32},
               .lineLength8 = 5600, .lineLength12 = 11200, .frameLength = {3600, 2400, 1200}},
    {.models = Models(201), .setClock = true,
     .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 3, .out1Divider = 3,
               .out2Divider = 18, .out3Divider = 16, .out4Divider = 36, .out5Divider = 36}, .lineLength8 = 2128,
     .lineLength12 = 2128, .frameLength = {3156, 2104, 1052}},
    {.models = Models(205), .lineLength8 = 2128, .lineLength12 = 2128, .frameLength = {3156, 2104, 1052}},
};

// Analog gain bands: from `from` (x1) the coarse code and the factor the fine code
// counts thirty-seconds of.
struct GainBand {
  double from;
  uint16_t coarse;
  double factor;
};
inline constexpr GainBand kGainBands[] = {
    {56.32, 0xFF, 56.32}, {28.16, 0x7F, 28.16}, {14.08, 0x3F, 14.08}, {7.04, 0x1F, 7.04},
    {3.84, 0x0F, 3.84},   {1.95, 0x07, 1.95},   {0.0, 0x03, 1.0},
};
inline constexpr uint16_t kFineGainMax = 63;

// Stand-by before the configuration: stream off and a pause.
inline constexpr RegisterEntry kStandbyList[] = {{kRegStream, 0x00}, RegPause(10)};

// The configuration list, in the sensor's register order. The exposure pair (0x20,
// 0x50) and the gain pair (0x03, 0x20, that is x1) are fixed; the other values are
// placeholders of the sensor's recommended settings. It holds none of the frame,
// line or window registers 0x3208-0x3213.
inline constexpr RegisterEntry kConfigList[] = {
    {0x3000, 0x00}, {0x3001, 0x00}, {0x3018, 0x00}, {0x3019, 0x00}, {0x3022, 0x00}, {0x302B, 0x00},
    {0x3030, 0x00}, {0x3031, 0x00}, {0x3034, 0x00}, {0x3035, 0x00}, {0x3038, 0x00}, {0x3039, 0x00},
    {0x303A, 0x00}, {0x303B, 0x00}, {0x303C, 0x00}, {0x303F, 0x00}, {0x3202, 0x00}, {0x3203, 0x00},
    {0x3205, 0x00}, {0x3206, 0x00}, {0x3207, 0x00}, {0x3300, 0x00}, {0x3302, 0x00}, {0x3306, 0x00},
    {0x3308, 0x00}, {0x330A, 0x00}, {0x330B, 0x00}, {0x330E, 0x00}, {0x3310, 0x00}, {0x3311, 0x00},
    {0x3319, 0x00}, {0x3333, 0x00}, {0x3334, 0x00}, {0x3348, 0x00}, {0x3349, 0x00}, {0x334A, 0x00},
    {0x334B, 0x00}, {0x335D, 0x00}, {0x3380, 0x00}, {0x3382, 0x00}, {0x3383, 0x00}, {0x3384, 0x00},
    {0x3400, 0x00}, {0x3416, 0x00}, {0x3518, 0x00}, {0x3519, 0x00}, {0x3620, 0x00}, {0x3621, 0x00},
    {0x3622, 0x00}, {0x3623, 0x00}, {0x3624, 0x00}, {0x3625, 0x00}, {0x3627, 0x00}, {0x3630, 0x00},
    {0x3632, 0x00}, {0x3633, 0x00}, {0x3634, 0x00}, {0x3635, 0x00}, {0x3638, 0x00}, {0x3639, 0x00},
    {0x363A, 0x00}, {0x363B, 0x00}, {0x3640, 0x00}, {0x3658, 0x00}, {0x3663, 0x00}, {0x3664, 0x00},
    {0x3C00, 0x00}, {0x3D08, 0x00}, {0x3E01, 0x20}, {0x3E02, 0x50}, {0x3E03, 0x00}, {0x3E08, 0x03},
    {0x3E09, 0x20}, {0x3E0E, 0x00}, {0x3E0F, 0x00}, {0x3E14, 0x00}, {0x3F08, 0x00}, {0x4501, 0x00},
    {0x4502, 0x00}, {0x5000, 0x00}, {0x5B00, 0x00}, {0x5B01, 0x00}, {0x5B02, 0x00}, {0x5B03, 0x00},
};
static_assert(std::size(kConfigList) == 84);

}  // namespace sc130gs
