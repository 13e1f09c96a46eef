#pragma once
// The common part of every sensor driver: the state members all drivers share, the
// operation bodies that are identical across driver classes, and the small building
// blocks (reset recipes, register lists with pauses, the data-format word, the FPGA
// trigger-control sequence, exposure lines from microseconds, the camera frame ring)
// that the driver families combine. A driver class derives from SensorDriverBase and
// overrides only what is its own.
//
// Left to every driver (pure here): InitSensor, SetFrameSpeed, SetAnalogGain,
// SetBlackLevel, Img_Enable, Img_Disable, SetTriggerMode, GetDefaults.
// SoftTrigger is the base's own where the camera's FPGA fires the trigger (the driver
// names those models in mSoftTrigger); drivers that pulse the sensor override it.
// PowerUp is the base's own where the driver describes it (mPowerUp); RunsOnModel then
// answers from the same recipes.
// SetExposureLines is the base's own where the driver describes its timing (mTiming,
// a SensorTiming from its table); the other drivers override it.
//
// A driver constructor must call SelectPixelFormat itself (with its default media
// type) after its own members are set: GetDefaults is virtual and cannot be reached
// from this base's constructor.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "camera/device_records.h"
#include "camera/imginf.h"
#include "camera/status_codes.h"
#include "sensors/sensor_inf.h"
#include "sensors/sensor_records.h"
#include "sensors/sensor_timing.h"

// ---- saturating conversions ----
// Exposure and timing values are doubles; a zero line period or clock makes them
// infinite, and a huge request exceeds the integer range. These conversions truncate
// toward zero and clamp to the target range; NaN gives 0.
uint32_t SaturateToUint32(double value);
int32_t SaturateToInt32(double value);

// ---- media types ----
// Data-format bits that belong to a raw media type: 0 for 8-bit types, 0x20 for 12-bit
// data in 16-bit containers and Mono12 packed, 0x30 for 0x0210001F. `known` (when
// given) is false for a type outside the table, which gets 0.
uint16_t DataFormatBitsFor(uint32_t mediaType, bool* known = nullptr);

// ---- data-format word (imginf::SetDataFormat) ----
// State parts of the word.
constexpr uint16_t kDataFormatInit = 0x40;       // after initialisation
constexpr uint16_t kDataFormatStreaming = 0xC0;  // streaming enabled
constexpr uint16_t kDataFormatStandby = 0x140;   // standby
constexpr uint16_t BuildDataFormatWord(uint16_t dataFormat, uint16_t bitDepthMode,
                                       uint16_t extraBits, uint16_t statePart) {
  return static_cast<uint16_t>(dataFormat | bitDepthMode | extraBits | statePart);
}

// ---- register lists ----
// A pause of `ms` milliseconds inside a register list.
constexpr RegisterEntry RegPause(uint16_t ms) { return RegisterEntry{kRegisterPause, ms}; }

// ---- camera models ----
// A small set of DeviceModelCodes, written Models(100, 201, 205). Model 0 (no model
// code) is an ordinary member.
struct ModelSet {
  DeviceModelCode codes[16] = {};
  uint8_t count = 0;
  constexpr bool Contains(DeviceModelCode model) const {
    for (uint8_t i = 0; i < count; ++i) {
      if (codes[i] == model) return true;
    }
    return false;
  }
};
template <typename... T>
constexpr ModelSet Models(T... models) {
  static_assert(sizeof...(T) <= 16, "at most 16 models in one set");
  return ModelSet{{static_cast<DeviceModelCode>(models)...}, static_cast<uint8_t>(sizeof...(T))};
}

// Where the software trigger comes from: on the models of the set the camera's FPGA
// fires one frame; on any other camera SoftTrigger touches nothing and answers `elsewhere`.
struct SoftTriggerRule {
  ModelSet models = {};                      // the models whose FPGA fires the trigger
  int elsewhere = CAMERA_STATUS_SUCCESS;     // answer on every other camera
};

// What GetDefaults reports for a sensor with an 8-bit raw type and, where the camera
// carries it, a 12-bit one after it: mono types, or Bayer GR for a colour sensor.
struct DefaultsRow {
  bool mono;                // mono types and mMono 1
  int32_t resolution;       // default resolution preset
  uint64_t resolutionMask;  // presets offered
  int32_t redGain = 100;    // white balance, green 100
  int32_t blueGain = 100;
  bool listsTypes = true;   // false for a type code the class does not know: no media types
  bool twelveBit = false;   // the 12-bit type follows the 8-bit one
};

// ---- reset recipes ----
// One step of a sensor reset. A zero-filled step ends a recipe.
enum class ResetOp : uint8_t {
  kEnd = 0,
  kDirection,  // imginf::SetGpioDirection(line, 0): the line becomes an output
  kLevel,      // imginf::SetGpioLevel(line, value)
  kWait,       // sleep value milliseconds
  kGpioPulse,  // direction(line, 0); level 0; wait 10 ms; level 1; wait 10 ms
  kFpgaPulse,  // read FPGA register 15; write it with bit 16 clear; wait 10 ms;
               // write it with bit 16 set; wait 10 ms
};
struct ResetStep {
  ResetOp op;
  uint8_t line;
  uint16_t value;
};
constexpr ResetStep GpioDirection(uint8_t line) { return {ResetOp::kDirection, line, 0}; }
constexpr ResetStep GpioLevel(uint8_t line, uint16_t level) { return {ResetOp::kLevel, line, level}; }
constexpr ResetStep ResetWait(uint16_t ms) { return {ResetOp::kWait, 0, ms}; }
constexpr ResetStep GpioPulse(uint8_t line) { return {ResetOp::kGpioPulse, line, 0}; }
constexpr ResetStep FpgaPulse() { return {ResetOp::kFpgaPulse, 0, 0}; }

constexpr size_t kMaxResetSteps = 16;
// The reset of a group of camera models; an empty step list means "no reset step".
struct ResetRecipe {
  ModelSet models;
  ResetStep steps[kMaxResetSteps] = {};
};
// How a driver powers its sensor up: the reset recipe of each camera model it runs on
// (a model without one is refused), the bus the sensor answers on, the wait after.
struct PowerUpDescription {
  std::span<const ResetRecipe> recipes;  // empty: the driver has a PowerUp of its own
  uint8_t busAddress = 0;
  uint8_t busMode = 0;
  uint32_t waitMs = 0;
};
// What PowerUp does on a model that no recipe lists.
enum class UnknownModelPolicy : uint8_t {
  kUnsupported,  // -4, nothing written
  kSkipReset,    // no reset; the bus selection and the wait still happen
};

// The FPGA register whose bit 16 drives the sensor reset on the GigE models.
constexpr uint16_t kResetFpgaRegister = 15;
constexpr uint32_t kResetFpgaBit = 0x10000;
// Second argument of imginf::SetTriggerTiming in the trigger-control sequence.
constexpr uint16_t kTriggerTimingDefault = 50000;

// Register maps of the bodies shared by the Sony families.
constexpr uint16_t kGainDbLow = 0x3204;
constexpr uint16_t kGainDbHigh = 0x3205;
constexpr uint16_t kGainDbLowAlt = 0x0404;
constexpr uint16_t kGainDbHighAlt = 0x0405;
constexpr uint16_t kReadoutWindowBase = 0x0500;
constexpr uint16_t kReadoutWindowBaseAlt = 0x3300;
// Fixed overhead of the sensors' exposure, in microseconds.
constexpr double kExposureOverheadUs = 14.0;

// The limits a driver states once, in its constructor, for GetSensorCapability. Each
// driver writes its own row with designated initialisers; SetCapabilityLimits copies it.
struct CapabilityLimits {
  int32_t aeTargetMin;      // lowest brightness target the automatic exposure accepts
  int32_t aeTargetMax;      // highest brightness target the automatic exposure accepts
  int32_t gainMin;          // lowest analog gain, 1/1000 units
  int32_t gainMax;          // highest analog gain, 1/1000 units
  uint32_t linesMin;        // fewest exposure lines
  uint32_t linesMax;        // most exposure lines (before the timing recomputes it)
  int32_t maxHeight;        // full frame height, pixels
  int32_t minHeight;        // smallest window height
  int32_t maxWidth;         // full frame width, pixels
  int32_t minWidth;         // smallest window width
  uint32_t decimation;      // decimation values allowed: value n when bit n-1 is set
  uint32_t decimation2 = 0; // second decimation set (binning), same encoding
  uint32_t decimation3 = 0; // third decimation set, same encoding
};

class SensorDriverBase : public SensorInf {
 public:
  ~SensorDriverBase() override = default;

  // ---- shared bodies ----
  int Uninit() override;                                           // 0
  int SetExposureLines(uint32_t lines) override;                   // by mTiming; none: -4
  int SetSensorOption(int option) override;                        // stores mSensorOption
  int GetLinePeriod(int* ns) override;                             // mLinePeriodNs, saturated
  int SetExposureTime(double microseconds) override;               // at least 2 lines (mTiming: its minimum)
  int GetExposureTime(double* microseconds) override;
  int GetLineTime(double* microseconds) override;
  int SetLongExposure(double microseconds) override;               // 0
  int GetFramePeriod(double* microseconds) override;               // mFramePeriodNs / 1000
  int GetFrameSpeed(int* speed) override;
  int GetLongExposureRange(int* min, int* max) override;           // 0
  int ReservedSensorOp(int a, int b) override;                     // 0
  int GetAnalogGainRange(int* min, int* max) override;
  int GetAnalogGain(int* gain) override;                           // null: -6
  int GetBlackLevel(int* level) override;
  int GetSensorInfo(SensorInfo* info) override;                    // null: -6
  int GetSensorCapability(SensorCapability* capability) override;  // null: -6
  // Fires the FPGA trigger on the models of mSoftTrigger (not initialised without a device),
  // answers its `elsewhere` on the others.
  int SoftTrigger() override;
  int GetFrameInfo(FrameHead* head) override;                      // null: -6
  int SetRoi(const ResolutionEntry* roi) override;                 // request without index
  int GetRoi(ResolutionEntry* roi) override;                       // window in force
  // SetWdr, GetWdr (null: -6), SetRoiOffset, SetWdrParam and GetTemperature keep the
  // trivial bodies of SensorInf.

  // ---- common non-virtual operations ----
  // Chooses the raw media type: the requested one when the driver's defaults list it,
  // else the first listed one (traced); an empty list keeps the request. Sets
  // mPixelFormat and mDataFormat; returns 0.
  int SelectPixelFormat(uint32_t mediaType);
  // The first step of every InitSensor: -6 for a null pointer, else PowerUp (its
  // failure returned at once), then SelectPixelFormat(mMediaTypeParam); 0.
  int BeginInitSensor(const SensorInitParams* params);
  // Programs the sensor window and the camera frame ring (128 MiB of camera memory in
  // whole 1 MiB-aligned frame strides); 0 or the first failing device result. Models
  // without a ring succeed without any device call.
  int SetupFrameBuffer(int startX, int startY, int width, int height, int sensorWidth,
                       int sensorHeight, int ringMode);
  // 1, 2 or 3 for the same value, 0 for any other.
  static int FrameBufferMode(int mode);
  // Whether the driver can run the sensor on a camera of this model, told without
  // touching any hardware. Drivers whose PowerUp refuses the models they have no reset
  // for answer from that list (here: mPowerUp's recipes); the others take every model.
  virtual bool RunsOnModel(DeviceModelCode model) const;
  // PowerUpSequence over mPowerUp (refuses every model where the driver has none).
  int PowerUp() override;

 protected:
  SensorDriverBase(SensorTypeCode code, CWQDevice* device);
  // Writes the row's limits into mCapability; the current resolution stays as it is.
  void SetCapabilityLimits(const CapabilityLimits& limits);
  // Fills `d` (not null) from the row: mono flag, presets, white balance, media types.
  static void ReportDefaults(SensorDefaults* d, const DefaultsRow& row);
  // How many bytes a pixel of a delivered frame takes.
  enum class FrameSamples : uint8_t {
    kByMediaType,  // one for 8-bit types, two for the others
    kOneByte,      // the camera delivers 8-bit data whatever the type
  };
  // GetFrameInfo of a frame that carries `images` images of the window side by side
  // (the outputs of one sensor, or merged sensors): width and byte count cover them all.
  int SideBySideFrameInfo(FrameHead* head, uint32_t images,
                          FrameSamples samples = FrameSamples::kByMediaType);

  // ---- alternative shared bodies a driver calls from its override ----
  // SetRoi that also keeps the preset index in mRoiIndex.
  int SetRoiWithIndex(const ResolutionEntry* roi);
  // SetBlackLevel that only stores the level (8 bits), without a register write.
  int StoreBlackLevel(int level);
  // SetExposureTime with the at-least-one-line rule: lines = max(1, us x 1000 /
  // mLinePeriodNs + 0.5), truncated. This is also the plain exposure-time body of the
  // drivers that hand the microseconds to SetExposureLines without any offset.
  int SetExposureTimeMin1(double microseconds);
  // The frame-speed step of the drivers whose slower speeds repeat the lines of a
  // frame: speed 0 triples mFrameLength, 1 doubles it, 2 keeps it (plain unsigned
  // multiplication, no clamp), then mFrameSpeed := speed; 0. Any other speed is -6 with
  // nothing changed.
  int MultiplyFrameLengthForSpeed(int speed);

  // ---- bodies shared by the Sony families with FPGA-timed trigger exposure ----
  // These read and write mTriggerActive, mFrameStretched and mGainCode below; a driver
  // that uses them must not declare members of the same names.
  //
  // SetExposureTime, trigger-aware. While mTriggerActive is set the exposure is timed by
  // the FPGA in microseconds: x := max(x, 15), mExposureTimeUs := x, and the trigger
  // timer gets t = x - 14 as imginf::SetTriggerTiming(t & 0xFFFF, t >> 16). Otherwise the
  // sensor's 14 us of fixed overhead comes off first: lines = max(1, max(0, x - 14) x
  // 1000 / mLinePeriodNs + 0.5), then the driver's SetExposureLines.
  int SetExposureTimeTriggerAware(double microseconds);
  // GetLineTime, trigger-aware: 1.0 while mTriggerActive (one exposure step is then one
  // microsecond), else mLineTimeUs; a null pointer is ignored; 0.
  int GetLineTimeTriggerAware(double* microseconds);
  // Analog gain in 0.1 dB steps: g := gain clamped to mGainMin..mGainMax; code v =
  // trunc(20 x log10(g / 1000) x 10), 16 bits; writes lowReg := v & 0xFF, then
  // highReg := (v >> 8) & 1, each checked; on success mAnalogGain := g, mGainCode := v.
  // Registers: 0x3204/0x3205 (kGainDbLow/kGainDbHigh) or 0x0404/0x0405
  // (kGainDbLowAlt/kGainDbHighAlt) depending on the family's register map.
  int SetAnalogGainDecibel(int gain, uint16_t lowReg, uint16_t highReg);
  // Exposure lines against a frame-length (VMAX) and shutter (SHS) register triple, each
  // three bytes with the top one masked to 4 bits, with a margin of 8 lines: the
  // description SensorTiming{} with these registers, exposureOffsetUs = extraUs and the
  // decimal trace, applied by ApplyExposureLines.
  int SetExposureLinesVmaxShs(uint32_t lines, uint16_t frameLengthReg, uint16_t shutterReg,
                              double extraUs = 0.0);
  // Writes a cropped readout window as one list of 9 entries from `baseReg`:
  // baseReg := 3, +0x10/+0x11 column, +0x14/+0x15 width, +0x12/+0x13 row, +0x16/+0x17
  // height (low byte, then the high byte masked to 3 bits). Register maps with the
  // window at 0x0500 (kReadoutWindowBase) or 0x3300 (kReadoutWindowBaseAlt).
  int WriteReadoutWindow(uint16_t baseReg, uint16_t column, uint16_t row, uint16_t width,
                         uint16_t height);

  // ---- window, timing, exposure ----
  // Exposure lines as `timing` describes them:
  //  - traces "explines:%d" (kDecimal, kHexBytes);
  //  - mExposureLines := min(lines, maxExposureLines) = l; mExposureTimeUs := l x
  //    mLinePeriodNs / 1000 + exposureOffsetUs;
  //  - when the fit count (l, or the request) + margin <= mFrameLength: shutter S =
  //    mFrameLength - l (- 1 with kFrameMinusLinesMinusOne), traced; BeforeExposureWrite;
  //    written as [hold 1] S; when mFrameStretched is set the frame length is written
  //    back and the flag cleared; then [hold 0] as a register of its own;
  //  - otherwise the frame is stretched to N = l + margin; an N beyond stretchLimit
  //    becomes maxFrameLength with maxStretchedLines lines (the time again);
  //    BeforeExposureWrite; one list [hold 1] N, stretchedShutter [hold 0];
  //    mFrameStretched := 1.
  // 0 or the first failing write's result.
  int ApplyExposureLines(const SensorTiming& timing, uint32_t lines);
  // The frame-timing step of SetFrameSpeed, as mTiming describes it: mFrameStretched :=
  // 0; one list of mFrameLength (three bytes) and mLineLength (two bytes); on success
  // RecomputeTiming and, with a longestExposureUs, mCapability.mExposureLinesMax :=
  // longestExposureUs / mLineTimeUs (saturated). 0 or the list's failing result.
  int WriteFrameTiming();
  // Exposure lines on an exposure register (ExposureControl::kLineRegister):
  // mExposureLines := lines; mExposureTimeUs := (lines x mLinePeriodNs - overhead clocks
  // x mClockPeriodNs) / 1000 (without overhead: lines x mLinePeriodNs / 1000); then the
  // low 16 bits as a single write, or high bits and low bits as one list. The write's
  // result.
  int WriteExposureRegister(const SensorTiming& timing, uint32_t lines);
  // Called by ApplyExposureLines just before its register writes with the shutter and
  // frame length it is about to write; `stretched` for a stretched frame.
  virtual void BeforeExposureWrite(uint32_t /*shutter*/, uint32_t /*frameLength*/, bool /*stretched*/) {}
  // Turns the request of the last SetRoi into the window in force (offsets made even).
  void ApplyWindowRequest();
  // mClockPeriodNs, mLinePeriodNs, mFramePeriodNs and mLineTimeUs from mPixelClock,
  // mLineLength and mFrameLength. A zero pixel clock gives infinite periods.
  void RecomputeTiming();
  // The same from mClockPeriodNs as it stands, for drivers whose clock is not
  // mPixelClock: mLinePeriodNs := mLineLength x mClockPeriodNs, then the frame part below.
  void RecomputeTimingFromClockPeriod();
  // mFramePeriodNs := mFrameLength x mLinePeriodNs and mLineTimeUs := mLinePeriodNs /
  // 1000, for drivers that work out their own line period.
  void RecomputeTimingFromLinePeriod();
  // Exposure lines for microseconds: us x 1000 / mLinePeriodNs + 0.5, at least 2
  // (LinesFromTimeMin2) or at least 1 (LinesFromTimeMin1), truncated and saturated.
  uint32_t LinesFromTimeMin2(double microseconds) const;
  uint32_t LinesFromTimeMin1(double microseconds) const;

  // ---- device access ----
  // The camera model; 0 when the device has none (or there is no device).
  DeviceModelCode CurrentModel() const;
  bool ModelIn(const ModelSet& models) const { return models.Contains(CurrentModel()); }
  // The owning device's hardware half (never null while a device is set).
  imginf* Hw() const;
  int WriteReg(uint16_t address, uint16_t value);
  int ReadReg(uint16_t address, uint16_t* value);
  // Writes entries in order (0xFFFF entries are pauses); the device stops at the first
  // failing write.
  int WriteRegs(std::span<const RegisterEntry> entries);
  int WriteRegs(std::initializer_list<RegisterEntry> entries);
  int WriteRegList(const RegisterList& list);
  void SleepMs(uint32_t ms);

  // ---- reset and power-up ----
  int PulseGpioReset(uint8_t line);
  int PulseFpgaReset();
  // Runs steps up to kEnd; 0 or the first failing device result.
  int RunResetSteps(const ResetStep* steps, size_t capacity = kMaxResetSteps);
  // The recipe listing the model, or null.
  static const ResetRecipe* FindResetRecipe(std::span<const ResetRecipe> recipes,
                                            DeviceModelCode model);
  // The usual PowerUp: the model's reset recipe (unknown model per policy), then
  // imginf::SetSensorBus(address, mode), then a wait of waitMs (none when 0).
  int PowerUpSequence(std::span<const ResetRecipe> recipes, uint8_t busAddress,
                      uint8_t busMode, uint32_t waitMs,
                      UnknownModelPolicy policy = UnknownModelPolicy::kUnsupported);

  // ---- data-format word ----
  // imginf::SetDataFormat(mDataFormat | mBitDepthMode | mFormatExtraBits | extra | state).
  int WriteDataFormatWord(uint16_t statePart, uint16_t extraBits = 0);
  // The camera's side of an initialisation before the sensor's own lists: the word at
  // kDataFormatInit, then the trigger control at rest (imginf::WriteTriggerControl(0, 0,
  // 1, 0)); the first failing call ends it.
  int StartCameraSetup();

  // ---- trigger ----
  // The FPGA trigger-control sequence for mode 0 (continuous), 1 (software) or 2
  // (hardware); other modes return 0 without effect. The caller checks its models.
  // Modes 1 and 2 end with imginf::SetTriggerTiming(timingA, timingB).
  int RunTriggerControlSequence(int mode, uint16_t timingB = kTriggerTimingDefault,
                                uint16_t timingA = 10);
  // The same sequence without its closing trigger-timing step: read the trigger
  // control, outputs | 0x108, write it back with the mode's source and enable.
  // `triggeredFlag` is the control's flag in modes 1 and 2 (mode 0 always writes 1).
  int RunTriggerControlWrite(int mode, uint32_t triggeredFlag = 1);

  // ---- identity ----
  // mSensorInfo := {mSensorType, chipName, description}; a null description takes the
  // resolution class of the code from the sensor type table.
  void SetIdentity(const char* chipName, const char* description = nullptr);

  // ---- common state ----
  int32_t mSensorOption = 0;  // value of SetSensorOption; constructor: full-size preset

  // Window in force.
  uint16_t mWindowX = 0;       // even
  uint16_t mWindowY = 0;       // even
  uint16_t mDecimation = 0;
  uint16_t mSensorWidth = 0;
  uint16_t mSensorHeight = 0;
  uint16_t mImageWidth = 0;
  uint16_t mImageHeight = 0;

  // Window requested by the last SetRoi / SetRoiOffset.
  int32_t mRoiIndex = 0;  // only the indexed SetRoi stores it
  int32_t mRoiDecimation = 0;
  int32_t mRoiX = 0;
  int32_t mRoiY = 0;
  int32_t mRoiSensorWidth = 0;
  int32_t mRoiSensorHeight = 0;
  int32_t mRoiWidth = 0;
  int32_t mRoiHeight = 0;

  // Timing.
  uint32_t mPixelClock = 0;                 // Hz
  double mClockPeriodNs = 0.0;              // 1e9 / mPixelClock
  uint32_t mLineLength = 0;                 // pixel clocks per line
  uint32_t mFrameLength = 0;                // lines per frame
  double mLinePeriodNs = 0.0;               // mLineLength x mClockPeriodNs
  double mFramePeriodNs = 200000000.0;      // 200 ms until the first SetFrameSpeed
  double mLineTimeUs = 0.0;                 // mLinePeriodNs / 1000
  int32_t mFrameSpeed = 2;                  // 0..2, 2 the fastest

  // Exposure and gain.
  uint32_t mExposureLines = 0;
  double mExposureTimeUs = 0.0;
  int32_t mAnalogGain = 0;  // 1/1000 units
  int32_t mBlackLevel = 0;

  // Fields of the data-format word most families keep (0 where a family has none).
  uint16_t mBitDepthMode = 0;
  uint16_t mFormatExtraBits = 0;

  // State of the trigger-aware and VMAX/SHS bodies above (0 where a family has none).
  uint8_t mTriggerActive = 0;   // 1 while trigger mode 1 or 2 is in force
  uint8_t mFrameStretched = 0;  // 1 while the sensor frame is longer than mFrameLength
  uint32_t mGainCode = 0;       // gain register value last written

  // The sensor's exposure timing (its table's description); null where the driver
  // overrides SetExposureLines.
  const SensorTiming* mTiming = nullptr;

  SensorInfo mSensorInfo = {};
  SensorCapability mCapability = {};
  SoftTriggerRule mSoftTrigger = {};  // the driver's constructor names its models
  PowerUpDescription mPowerUp = {};   // the driver's constructor describes it
};
