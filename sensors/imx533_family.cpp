/*
 * Drives the IMX533 and IMX294 sensors on camera models 107 and 201 through a shared base,
 * CImx533Family, which owns FPGA sync timing, standby and streaming writes, defaults and
 * host-timed exposure, while each subclass adds its init sequence, window, gain and exposure
 * arithmetic. SetExposureLines stores the exposure with StoreExposure, then fits it in the frame,
 * stretches the frame, or hands it to StartExposureTimer. Each tick of that timer enters RunPhase,
 * which cycles reset, readout pause and exposure and re-arms the timer for the next step. The
 * caller's thread and the timer thread share only three atomics, and a new start resets the phase
 * to 0.
 */
#include "sensors/imx533_family.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx533_family_regs.h"

using namespace imx533_family;

namespace {

// Third field of both sensors' power-up records, followed by kBusWaitMs.
constexpr uint8_t kBusMode = 0x12;
constexpr uint32_t kBusWaitMs = 20;
// The two models OnOwnModel accepts; only model 107 takes the FPGA-register path in
// ApplySyncTiming and gets the exposure-gate pulses on register 39.
constexpr DeviceModelCode kUsbModel = 107;
constexpr DeviceModelCode kGigeModel = 201;
constexpr uint16_t kTwelveBit = 0x20;     // mDataFormat of 12-bit media
// Mode argument that ApplySyncTiming passes to SetSyncTiming on every model other than 107.
constexpr uint32_t kSyncTimingMode = 18;
// FPGA registers of the line and frame timing on model 107, and of the exposure gate.
constexpr uint16_t kFpgaFrameLow = 35;
constexpr uint16_t kFpgaLine = 36;
constexpr uint16_t kFpgaFrameHigh = 37;
constexpr uint16_t kFpgaExposureGate = 39;
// Subtracted from the line length before it goes to the line register on model 107, so a line
// length of 1188 is written as 1169.
constexpr uint32_t kLineLengthOffset = 19;
// Readout pause between two host-timed exposures, and the settling wait of a reset.
constexpr int32_t kReadoutPauseMs = 100;
constexpr uint32_t kResetSettleMs = 15;
// Longest frame (in lines) the IMX533's frame-length register holds.
constexpr uint64_t kImx533MaxFrame = 16383;
// The IMX294 times exposures of this length or more on the host.
constexpr double kImx294HostTimedUs = 1000000.0;
// Lines the IMX294 keeps between shutter and frame end: 2000 lines against a 1446-line frame
// stretch the frame to 2025 with shutter 25.
constexpr uint32_t kImx294ShutterMargin = 25;
// Height at which the IMX294 window reads from row 0; smaller heights are centred with a vertical
// offset of half the difference.
constexpr uint16_t kImx294FullHeight = 2822;

// Reset per model, a GPIO pulse on 107 and an FPGA pulse on 201, shared by both sensors through
// mPowerUp.
constexpr ResetRecipe kResets[] = {
    {.models = Models(kUsbModel), .steps = {GpioPulse(45)}},
    {.models = Models(kGigeModel), .steps = {FpgaPulse()}},
};

// The two sensors' host-timed procedures differ only in this record: the IMX294 drives another
// register, stops with 0, acquires with 1 and writes the sensor before the FPGA gate after an
// exposure.
constexpr LongExposureControl kImx533Control = {
    .controlRegister = 0x019E, .stopValue = 1, .acquireValue = 4, .fpgaFirstAfterExposure = true};
constexpr LongExposureControl kImx294Control = {
    .controlRegister = 0x3111, .stopValue = 0, .acquireValue = 1, .fpgaFirstAfterExposure = false};

// Low byte of a value as a register word; callers shift first for the higher bytes, so Lo(0x1234
// >> 8) is 0x12.
uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFF); }

}  // namespace

// ---------------------------------------------------------------- timer service

TimerHandle TimerMngExposureService::Add(TimerCallback callback, int32_t intervalMs, void* user) {
  // Packs callback, interval and user pointer into the manager's setting record; a null handle
  // from the manager is passed straight back as the failure.
  return mManager->AddTimer(TimerSetting{callback, intervalMs, user});
}

void TimerMngExposureService::SetInterval(TimerHandle timer, int32_t intervalMs) {
  mManager->SetTimerInterval(timer, intervalMs);
}

void TimerMngExposureService::Remove(TimerHandle timer) { mManager->RemoveTimer(timer); }

ExposureTimerService& ProcessExposureTimerService() {
  // Function-local static, built on the first call, so the timer manager is fetched only when some
  // driver first needs a host timer, and shared by every driver without a service of its own.
  static TimerMngExposureService service(GetTimerMng());
  return service;
}

// ---------------------------------------------------------------- common

CImx533Family::CImx533Family(SensorTypeCode code, CWQDevice* device, const LongExposureControl& control)
    : SensorDriverBase(code, device), mControl(control) {
  // Speed index 2 until SetFrameSpeed stores another value in 0..2.
  mFrameSpeed = 2;
}

// Removes a running timer through the service that added it; the stop sequence is not written
// here.
CImx533Family::~CImx533Family() {
  // No procedure may run on a driver that is going away; nothing is written.
  if (mExposureTimer != nullptr && mTimerOwner != nullptr) mTimerOwner->Remove(mExposureTimer);
  mExposureTimer = nullptr;
}

int CImx533Family::Uninit() {
  // Both pointers are cleared so a later StartExposureTimer adds a fresh timer on whichever
  // service is set at that time.
  if (mExposureTimer != nullptr && mTimerOwner != nullptr) mTimerOwner->Remove(mExposureTimer);
  mExposureTimer = nullptr;
  mTimerOwner = nullptr;
  return CAMERA_STATUS_SUCCESS;
}

void CImx533Family::SetExposureTimerService(ExposureTimerService* service) { mTimerService = service; }

// Gates the driver-specific writes; foreign models get UNSUPPORTED or a bare success, depending on
// the method.
bool CImx533Family::OnOwnModel() const {
  const DeviceModelCode model = CurrentModel();
  return model == kUsbModel || model == kGigeModel;
}

int CImx533Family::SetFrameSpeed(int speed) {
  // The model is checked before the range, so a foreign model reports UNSUPPORTED even for a bad
  // index.
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  if (speed < 0 || speed > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  // The index picks no timing of its own: the lengths of InitSensor stay.
  mFrameSpeed = speed;
  // Rederives the line time from the lengths and pixel clock; mLineTimeUs then sizes the exposure
  // cap.
  RecomputeTiming();
  // With a 10 µs line the 2000 s cap is 200 000 000 lines; saturation keeps very short lines
  // within uint32.
  mCapability.mExposureLinesMax = SaturateToUint32(2000000000.0 / mLineTimeUs);  // 2000 s
  return CAMERA_STATUS_SUCCESS;
}

int CImx533Family::Img_Enable() {
  // Foreign models leave the data format alone and still report success.
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  return WriteDataFormatWord(kDataFormatStreaming);
}

// The standby register is written on every model, so even a foreign model's sensor stops; only own
// models also switch the data-format word and clear the format flag.
int CImx533Family::DisableWith(uint16_t standbyRegister, uint16_t standbyValue) {
  int status = WriteReg(standbyRegister, standbyValue);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (!OnOwnModel()) return CAMERA_STATUS_SUCCESS;
  if ((status = WriteDataFormatWord(kDataFormatStandby)) != CAMERA_STATUS_SUCCESS) return status;
  Hw()->SetFormatFlag(0);
  return CAMERA_STATUS_SUCCESS;
}

int CImx533Family::SetBlackLevel(int level) { return StoreBlackLevel(level); }

int CImx533Family::SetRoi(const ResolutionEntry* roi) { return SetRoiWithIndex(roi); }

int CImx533Family::ApplySyncTiming(uint32_t frameLength, uint32_t lineLength) {
  if (CurrentModel() == kUsbModel) {
    // Model 107 splits frameLength − 1 over two FPGA registers: a 70000-line frame writes 69999 &
    // 0xFFFF = 4463 low and 69999 >> 16 = 1 high. FPGA write results are not checked, so this path
    // always succeeds.
    Hw()->WriteFpgaReg(kFpgaFrameLow, (frameLength - 1) & 0xFFFF);
    // Only the low 16 bits of the line length are used before the offset is taken off.
    Hw()->WriteFpgaReg(kFpgaLine, (lineLength & 0xFFFF) - kLineLengthOffset);
    Hw()->WriteFpgaReg(kFpgaFrameHigh, (frameLength - 1) >> 16);
    return CAMERA_STATUS_SUCCESS;
  }
  return Hw()->SetSyncTiming(frameLength, lineLength, kSyncTimingMode);
}

// Keeps three views of the exposure consistent: lines, microseconds from the line period, and
// whole milliseconds for the timer thread; 1000 lines at 20 000 ns give 20 000 µs and 20 ms.
void CImx533Family::StoreExposure(uint32_t lines) {
  mExposureLines = lines;
  mExposureTimeUs = static_cast<double>(lines) * mLinePeriodNs / 1000.0;
  // Atomic because RunPhase reads it on the timer thread when it arms the exposure interval, so a
  // changed exposure applies at the next acquire.
  mTimedExposureMs.store(SaturateToInt32(mExposureTimeUs / 1000.0));
}

int CImx533Family::RunTriggerPart(int mode) { return RunTriggerControlSequence(mode); }

void CImx533Family::StartExposureTimer(int32_t intervalMs) {
  // The phase is reset before the timer is (re-)armed; a procedure running meanwhile
  // sees the reset and leaves both phase and interval to this start.
  mTimerPhase.store(0);
  if (mExposureTimer == nullptr) {
    ExposureTimerService* service = mTimerService != nullptr ? mTimerService : &ProcessExposureTimerService();
    mTimerOwner = service;
    mExposureTimer = service->Add(&CImx533Family::ExposureTimerProc, intervalMs, this);
    // A failed Add leaves neither timer nor owner, so the next start tries again.
    if (mExposureTimer == nullptr) mTimerOwner = nullptr;
  } else {
    // A running timer keeps its service and only changes interval; its next tick sees phase 0 and
    // starts over.
    mTimerOwner->SetInterval(mExposureTimer, intervalMs);
  }
}

// Removal comes before the writes so no tick can interleave with the stop sequence; the stop
// value, then on model 107 the gate pulses 1, settle wait, 8 and 0, are written even when no timer
// ran.
void CImx533Family::StopExposureTimer() {
  if (mExposureTimer != nullptr) {
    mTimerOwner->Remove(mExposureTimer);
    mExposureTimer = nullptr;
    mTimerOwner = nullptr;
  }
  const bool usb = CurrentModel() == kUsbModel;
  WriteReg(mControl.controlRegister, mControl.stopValue);
  if (usb) Hw()->WriteFpgaReg(kFpgaExposureGate, 1);
  SleepMs(kResetSettleMs);
  if (usb) {
    Hw()->WriteFpgaReg(kFpgaExposureGate, 8);
    Hw()->WriteFpgaReg(kFpgaExposureGate, 0);
  }
}

// A null user is ignored; the return value is the same for every call.
int CImx533Family::ExposureTimerProc(TimerHandle timer, void* user) {
  if (user != nullptr) static_cast<CImx533Family*>(user)->RunPhase(timer);
  return 0;
}

// One reset pass, used at the first tick and after each exposure: fpgaFirst decides whether the
// gate goes to 1 before or after the control register is zeroed, which only matters on model 107,
// then the settle wait and the gate pulses 9 and 1.
void CImx533Family::ResetStep(bool fpgaFirst) {
  const bool usb = CurrentModel() == kUsbModel;
  if (fpgaFirst && usb) Hw()->WriteFpgaReg(kFpgaExposureGate, 1);
  WriteReg(mControl.controlRegister, 0);
  if (!fpgaFirst && usb) Hw()->WriteFpgaReg(kFpgaExposureGate, 1);
  SleepMs(kResetSettleMs);
  if (usb) {
    Hw()->WriteFpgaReg(kFpgaExposureGate, 9);
    Hw()->WriteFpgaReg(kFpgaExposureGate, 1);
  }
}

void CImx533Family::RunPhase(TimerHandle timer) {
  // Runs on the timer thread: device calls, the atomics and the constant control only.
  int phase = mTimerPhase.load();
  int next = phase;
  // Every step re-arms for the readout pause except the acquire, which arms for the exposure
  // itself.
  int32_t interval = kReadoutPauseMs;
  bool acquired = false;
  // With a 5000 ms exposure: phase 0 resets and waits 100 ms, phase 2 acquires and waits 5000 ms,
  // phase 1 resets and waits 100 ms, then phase 2 again, so frames repeat about every 5100 ms plus
  // the writes and settle waits.
  switch (phase) {
    case 0:  // first tick after a start
      ResetStep(false);
      next = 2;
      break;
    case 2:  // readout pause over: expose
      WriteReg(mControl.controlRegister, mControl.acquireValue);
      if (CurrentModel() == kUsbModel) Hw()->WriteFpgaReg(kFpgaExposureGate, 7);
      interval = mTimedExposureMs.load();
      acquired = true;
      next = 1;
      break;
    case 1:  // exposure over: read out
      ResetStep(mControl.fpgaFirstAfterExposure);
      next = 2;
      break;
    default:
      return;
  }
  // A start on the caller's thread may have reset the phase meanwhile; it re-arms the
  // timer once this procedure returns, so its phase and interval stand.
  if (!mTimerPhase.compare_exchange_strong(phase, next)) return;
  // Skipped when no owner is recorded, in which case the timer keeps its last interval.
  if (mTimerOwner != nullptr) mTimerOwner->SetInterval(timer, interval);
  // The start tick writes no trace and leaves the time stamp unchanged.
  if (phase == 0) return;
  const uint32_t now = static_cast<uint32_t>(qz::NowMs());
  // Unsigned subtraction keeps the elapsed time right across a wrap of the 32-bit millisecond
  // clock.
  const unsigned elapsed = now - mPhaseTick.load();
  if (acquired) {
    DebugTraceA("acquire frame finish, %p, %p, %u\n", static_cast<void*>(this), static_cast<void*>(timer), elapsed);
  } else {
    DebugTraceA("exposure finish, %p, %p, %u\n", static_cast<void*>(this), static_cast<void*>(timer), elapsed);
  }
  mPhaseTick.store(now);
}

// A null target is ignored; own models list two media types, any other model only the first.
void CImx533Family::FillDefaults(SensorDefaults* d, int32_t resolution, uint64_t mask) const {
  if (d == nullptr) return;
  d->mMono = 0;
  d->mRedGain = 172;
  d->mGreenGain = 100;
  d->mBlueGain = 178;
  d->mDefaultResolution = resolution;
  d->mResolutionMask = mask;
  d->mMediaTypes = OnOwnModel() ? std::vector<uint32_t>{0x01080008, 0x01100010}
                                : std::vector<uint32_t>{0x01080008};
}

// ---------------------------------------------------------------- IMX533

CIMX533::CIMX533(SensorTypeCode code, CWQDevice* device) : CImx533Family(code, device, kImx533Control) {
  mPowerUp = {kResets, 0x81, kBusMode, kBusWaitMs};
  SetIdentity("IMX533", "CMOS_9M");
  mPixelClock = 72000000;
  mSensorOption = 25;
  mCapability = {};
  // Gains are in thousandths (1000 is unity, 16000 is x16), exposure 4 to 24064 lines, and the
  // image 32 to 3008 pixels each way.
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 16000,
                       .linesMin = 4, .linesMax = 24064, .maxHeight = 3008, .minHeight = 32,
                       .maxWidth = 3008, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(0x01080008);
}

void CIMX533::ApplyRoi() {
  ApplyWindowRequest();
  // The readout row is the window row plus 15, so window row 100 is read from sensor row 115.
  mReadoutRow = static_cast<uint16_t>(mWindowY + 15);
  mReadoutColumn = mWindowX;
}

int CIMX533::WriteWindow(uint16_t c, uint16_t r, uint16_t w, uint16_t h) {
  // Height is written as h + 2: 3008 gives 3010, split into 0xC2 low and 0x0B high.
  const uint32_t h2 = static_cast<uint32_t>(h) + 2;
  const RegisterEntry list[] = {
      {0x0005, 1},
      {0x00A5, 1},
      {0x00A6, Lo(c >> 4)},
      {0x00A7, static_cast<uint16_t>((c >> 12) & 1)},
      {0x0006, Lo(r)},
      {0x0007, static_cast<uint16_t>((r >> 8) & 0x3F)},
      {0x0187, 2},
      {0x018C, Lo(w)},
      {0x018D, static_cast<uint16_t>((w >> 8) & 0x7F)},
      {0x0008, Lo(h2)},
      {0x0009, static_cast<uint16_t>((h2 >> 8) & 0x3F)},
  };
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX533::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The window is resolved before the model check, so the caller's resolution is kept even when
  // the model is refused.
  SetRoi(&params->mResolution);
  ApplyRoi();
  mFormatExtraBits = 3;
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  mPixelClock = 72000000;
  SleepMs(10);
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;

  // The lists are written in a fixed order with fixed waits between them; the first failure ends
  // the init and leaves the sensor part-way through.
  if ((status = WriteRegs(kImx533ListA)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(140);
  if ((status = WriteRegs(kImx533ListB)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(20);
  if ((status = WriteRegs(kImx533ListC)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(10);
  if ((status = WriteRegs(kImx533ListD)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x0000, 1)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(5);
  WriteWindow(mReadoutColumn, mReadoutRow, mImageWidth, mImageHeight);  // not checked

  // Nominal lengths, 3049 lines of 1188; SetFrameSpeed keeps them and only recomputes the timing
  // from them.
  mFrameLength = 3049;
  mLineLength = 1188;
  if ((status = WriteRegs(kImx533ListE)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx533ListF)) != CAMERA_STATUS_SUCCESS) return status;
  SetFrameSpeed(params->mFrameSpeedParam);  // not checked
  // Programs the FPGA or device timing from the lengths above, after SetFrameSpeed has derived the
  // line time from them.
  if ((status = ApplySyncTiming(mFrameLength, mLineLength)) != CAMERA_STATUS_SUCCESS) return status;
  // The frame ring starts at column 1, row 18, with the window size as both image and full size.
  return SetupFrameBuffer(1, 18, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                          FrameBufferMode(params->mRingMode));
}

int CIMX533::WriteShutterList(uint16_t shutter, uint16_t dividerCode) {
  // Shutter split into a low byte and 7 high bits, followed by the divider code and a zeroed
  // register after it.
  const RegisterEntry list[] = {{0x0016, Lo(shutter)},
                                {0x0017, static_cast<uint16_t>((shutter >> 8) & 0x7F)},
                                {0x0012, dividerCode},
                                {0x0013, 0}};
  return WriteRegs(std::span<const RegisterEntry>(list));
}

int CIMX533::SetExposureLines(uint32_t lines) {
  DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  // Fewer than 4 lines are raised to 4, the capability's minimum.
  const uint32_t l = std::max<uint32_t>(lines, 4);
  // Stored before any write, so mExposureTimeUs and the timer's milliseconds change even if a
  // write below fails.
  StoreExposure(l);
  const uint64_t v = mFrameLength;
  const uint32_t h = mLineLength;
  int status;

  if (static_cast<uint64_t>(l) + 4 <= v) {  // fits in the frame
    // The shutter is half the unused lines: frame 3049 and 1000 lines give (3049 − 1000) / 2 =
    // 1024.
    status = WriteShutterList(static_cast<uint16_t>((v - l) / 2), 0);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    // Leaving a long mode restores the normal frame timing; a running host timer is also stopped
    // with the stop sequence.
    if (mLongExposureMode != 0) {
      if ((status = ApplySyncTiming(static_cast<uint32_t>(v), h)) != CAMERA_STATUS_SUCCESS) return status;
      if (mLongExposureMode == 2) StopExposureTimer();
      mLongExposureMode = 0;
    }
    return CAMERA_STATUS_SUCCESS;
  }

  // Longer than the frame: the divider stretches the frame by 1, 2 or 4.
  const uint64_t n = static_cast<uint64_t>(l) + 4;
  uint64_t frame = 0;
  uint16_t code = 0;
  // The smallest divider that fits wins: 20000 lines give n = 20004, too long, so frame 10002 with
  // code 2; 40000 lines give n / 2 = 20002, still too long, so frame 10001 with code 3.
  if (n <= kImx533MaxFrame) {
    frame = n;
  } else if (n / 2 <= kImx533MaxFrame) {
    frame = n / 2;
    code = 2;
  } else if (n / 4 <= kImx533MaxFrame) {
    frame = n / 4;
    code = 3;
  }
  // Frame stays 0 beyond 65531 lines, where even n / 4 exceeds 16383, and the host timing below
  // applies.
  if (frame != 0) {
    if ((status = ApplySyncTiming(static_cast<uint32_t>(frame), h)) != CAMERA_STATUS_SUCCESS) return status;
    // When stretched, the shutter is fixed at 2 and the frame length carries the exposure.
    if ((status = WriteShutterList(2, code)) != CAMERA_STATUS_SUCCESS) return status;
    if (mLongExposureMode == 2) StopExposureTimer();
    mLongExposureMode = 1;
    return CAMERA_STATUS_SUCCESS;
  }

  // Too long for the divider: the host times it over frames of the normal length.
  if (mLongExposureMode != 2) {
    if ((status = ApplySyncTiming(static_cast<uint32_t>(v), h)) != CAMERA_STATUS_SUCCESS) return status;
    if ((status = WriteShutterList(2, 0)) != CAMERA_STATUS_SUCCESS) return status;
  }
  StartExposureTimer(kReadoutPauseMs);
  mLongExposureMode = 2;
  return CAMERA_STATUS_SUCCESS;
}

int CIMX533::SetAnalogGain(int gain) {
  // Below unity the code formula turns negative: the minimum stands in for it.
  const int32_t g = std::clamp<int32_t>(gain, std::max(mCapability.mGainMin, 1000), mCapability.mGainMax);
  const double x = static_cast<double>(g) / 1000.0;
  // The code is (1 − 1/x) · 4095: x2 gives about 2047, x16 about 3839.
  const uint16_t code = static_cast<uint16_t>(SaturateToUint32((1.0 - 1.0 / x) * 4095.0) & 0xFFFF);
  // Register 0x003E is cleared before the 12-bit code is split into its high nibble and low byte.
  int status = WriteReg(0x003E, 0);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x0031, static_cast<uint16_t>((code >> 8) & 0x0F))) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteReg(0x0030, Lo(code))) != CAMERA_STATUS_SUCCESS) return status;
  // The stored gain is rebuilt from the code written, so rounding shows: code 2047 gives 4095000 /
  // 2048, about 1999. Limiting the code to 4094 keeps the divisor positive.
  mAnalogGain = SaturateToInt32(4095000.0 / static_cast<double>(4095 - std::min<int>(code, 4094)));
  return CAMERA_STATUS_SUCCESS;
}

int CIMX533::Img_Disable() { return DisableWith(0x0000, 1); }

int CIMX533::SetTriggerMode(int mode) {
  // Foreign models and modes outside 0..2 report success without any write.
  if (!OnOwnModel() || mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  const int status = RunTriggerPart(mode);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (mode == 0) {
    SetExposureTime(mExposureTimeUs);  // the current (long) exposure applies again
    return CAMERA_STATUS_SUCCESS;
  }
  // The trigger now starts each exposure; the mode stays host-timed so that the next
  // software trigger starts a fresh timer.
  if (mLongExposureMode == 2) StopExposureTimer();
  return CAMERA_STATUS_SUCCESS;
}

int CIMX533::SoftTrigger() {
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  // In host-timed mode a software trigger restarts the timer at phase 0, with the current exposure
  // in milliseconds as its first interval, before firing.
  if (mLongExposureMode == 2) StartExposureTimer(SaturateToInt32(mExposureTimeUs / 1000.0));
  return Hw()->FireSoftTrigger();
}

int CIMX533::SetRoiOffset(int x, int y) {
  mRoiX = x;
  mRoiY = y;
  ApplyRoi();
  // The new offset is written to the sensor at once, unlike the IMX294, which only stores it.
  return WriteWindow(mReadoutColumn, mReadoutRow, mImageWidth, mImageHeight);
}

// Resolution index 25 and a mask with only bit 25 set.
void CIMX533::GetDefaults(SensorDefaults* d) { FillDefaults(d, 25, uint64_t{1} << 25); }

// ---------------------------------------------------------------- IMX294

CIMX294::CIMX294(SensorTypeCode code, CWQDevice* device) : CImx533Family(code, device, kImx294Control) {
  mPowerUp = {kResets, 0x34, kBusMode, kBusWaitMs};
  SetIdentity("IMX294", "CMOS_10M");
  mPixelClock = 24000000;
  mSensorOption = 28;
  mCapability = {};
  // Gain x1 to x179 in thousandths, exposure 4 to 22576 lines, image up to 4144 x 2822.
  SetCapabilityLimits({.aeTargetMin = 10, .aeTargetMax = 160, .gainMin = 1000, .gainMax = 179000,
                       .linesMin = 4, .linesMax = 22576, .maxHeight = 2822, .minHeight = 32,
                       .maxWidth = 4144, .minWidth = 32, .decimation = 7});
  SelectPixelFormat(0x01080008);
}

void CIMX294::ApplyRoi() {
  ApplyWindowRequest();
  mReadoutRow = mWindowY;
  // Columns shift by 48, the same value WriteBitDepthMode sets as the frame ring's start column.
  mReadoutColumn = static_cast<uint16_t>(mWindowX + 48);
}

int CIMX294::WriteBitDepthMode() {
  // Mode 3 is what InitSensor sets for a 12-bit data format; the table's 12-bit values are taken
  // then, otherwise its 10-bit ones.
  const bool twelve = mBitDepthMode == 3;
  RegisterEntry list[std::size(kImx294BitDepth)];
  for (size_t i = 0; i < std::size(kImx294BitDepth); ++i) {
    const BitDepthRow& row = kImx294BitDepth[i];
    list[i] = {row.address, twelve ? row.value12 : row.value10};
  }
  const int status = WriteRegs(std::span<const RegisterEntry>(list));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Lengths are set only after the list was accepted; timing and exposure use them from here on.
  mLineLength = twelve ? 1022 : 874;
  mFrameLength = 1446;
  mFrameStartX = 48;
  mFrameStartY = 0;
  return CAMERA_STATUS_SUCCESS;
}

void CIMX294::WriteWindow(uint16_t c, uint16_t r, uint16_t w, uint16_t h) {
  // End column is start plus width, truncated to 16 bits.
  const uint16_t e = static_cast<uint16_t>(c + w);
  uint16_t row = r;
  uint16_t v = 0;
  // Full height reads from row 0 with no offset; a smaller height keeps the row and adds a
  // centring offset, so 1000 rows give (2822 − 1000) / 2 = 911; a larger height gets neither.
  if (h == kImx294FullHeight) {
    row = 0;
  } else if (h < kImx294FullHeight) {
    v = static_cast<uint16_t>((kImx294FullHeight - h) / 2);
  }
  const RegisterEntry columns[] = {
      {0x302B, 1},
      {0x3035, 1},
      {0x30DD, 1},
      {0x3036, Lo(c)},
      {0x3037, Lo(c >> 8)},
      {0x3038, Lo(e)},
      {0x3039, static_cast<uint16_t>(e >> 8)},
      {0x30E0, Lo(row)},
      {0x30E1, Lo(row >> 8)},
      {0x30DE, Lo(v)},
      {0x30DF, static_cast<uint16_t>(v >> 8)},
      {0x302B, 0},
  };
  // A failed batch ends the sequence without a report, since this method returns nothing.
  if (WriteRegs(std::span<const RegisterEntry>(columns)) != CAMERA_STATUS_SUCCESS) return;
  // Vertical lengths are the height plus 62 and plus 46, so 2822 gives 2884 and 2868.
  const uint32_t h62 = static_cast<uint32_t>(h) + 62;
  const uint32_t h46 = static_cast<uint32_t>(h) + 46;
  const RegisterEntry rows[] = {
      {0x302B, 1}, {0x3130, Lo(h62)}, {0x3131, Lo(h62 >> 8)}, {0x3132, Lo(h46)}, {0x3133, Lo(h46 >> 8)}, {0x302B, 0},
  };
  if (WriteRegs(std::span<const RegisterEntry>(rows)) != CAMERA_STATUS_SUCCESS) return;
  // The restart list comes only after both batches were accepted.
  WriteRegs(kImx294WindowRestart);
}

int CIMX294::InitSensor(const SensorInitParams* params) {
  int status = BeginInitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  SetRoi(&params->mResolution);
  ApplyRoi();
  // A 12-bit data format selects bit-depth mode 3, any other mode 0.
  mBitDepthMode = mDataFormat == kTwelveBit ? 3 : 0;
  // The pixel clock is chosen per model; any other model stops with UNSUPPORTED after the window
  // was stored.
  switch (CurrentModel()) {
    case kUsbModel:
      mPixelClock = 24000000;
      break;
    case kGigeModel:
      mPixelClock = 21600000;
      break;
    default:
      return CAMERA_STATUS_UNSUPPORTED;
  }
  SleepMs(10);
  if ((status = StartCameraSetup()) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx294Wake)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(20);
  if ((status = WriteRegs(kImx294Setup)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = WriteRegs(kImx294Main)) != CAMERA_STATUS_SUCCESS) return status;
  SleepMs(150);
  if ((status = WriteRegs(kImx294Restart)) != CAMERA_STATUS_SUCCESS) return status;

  // Not checked: the sensor is brought to a neutral gain, shutter and window, and the
  // lengths of the readout are the driver's whatever the bus did.
  WriteBitDepthMode();
  SetAnalogGain(1000);
  // Requests 1 line, which SetExposureLines raises to 4, using the lengths WriteBitDepthMode just
  // set.
  SetExposureLines(1);
  WriteWindow(mReadoutColumn, mReadoutRow, mImageWidth, mImageHeight);
  SetFrameSpeed(params->mFrameSpeedParam);
  SleepMs(150);

  if ((status = ApplySyncTiming(mFrameLength, mLineLength)) != CAMERA_STATUS_SUCCESS) return status;
  // The frame ring starts at the 48, 0 origin that WriteBitDepthMode set.
  return SetupFrameBuffer(mFrameStartX, mFrameStartY, mImageWidth, mImageHeight, mImageWidth, mImageHeight,
                          FrameBufferMode(params->mRingMode));
}

int CIMX294::SetExposureLines(uint32_t lines) {
  DebugTraceW(L"explines:%d\n", static_cast<int>(lines));
  // The stretched frame length is the lines plus the margin: it must stay a 32-bit count.
  const uint32_t l = std::clamp<uint32_t>(lines, 4, std::numeric_limits<uint32_t>::max() - kImx294ShutterMargin);
  StoreExposure(l);
  const uint32_t v = mFrameLength;
  uint32_t frame = v;
  uint32_t shutter = 0;
  // Long case stretches the frame to lines + 25 with shutter 25; otherwise the shutter is v − l,
  // so 1000 lines in a 1446 frame give 446.
  if (static_cast<uint64_t>(l) + kImx294ShutterMargin > v) {
    frame = l + kImx294ShutterMargin;
    shutter = kImx294ShutterMargin;
  } else {
    shutter = v - l;
  }
  // Timing is written on every call, so a shorter exposure shrinks the frame back to mFrameLength.
  int status = ApplySyncTiming(frame, mLineLength);
  if (status != CAMERA_STATUS_SUCCESS) return status;

  // Exposures of one second or more are timed on the host whether or not they fit, and each such
  // call restarts the timer at phase 0.
  if (mExposureTimeUs >= kImx294HostTimedUs) {
    if ((status = WriteRegs(kImx294HostTimedShutter)) != CAMERA_STATUS_SUCCESS) return status;
    StartExposureTimer(kReadoutPauseMs);
    return CAMERA_STATUS_SUCCESS;
  }
  // Shutter split into two bytes between the 0x302B writes; the other entries are the same fixed
  // values on every call.
  const RegisterEntry list[] = {
      {0x302B, 0x01}, {0x302C, Lo(shutter)}, {0x302D, Lo(shutter >> 8)}, {0x332C, 0xFF}, {0x332D, 0x00},
      {0x334A, 0xFF}, {0x334B, 0x00},        {0x35B6, 0xFF},             {0x35B7, 0x00}, {0x35B8, 0xFA},
      {0x35B9, 0x00}, {0x36BC, 0xFF},        {0x36BD, 0x00},             {0x302B, 0x00},
  };
  if ((status = WriteRegs(std::span<const RegisterEntry>(list))) != CAMERA_STATUS_SUCCESS) return status;
  // Runs even when no timer exists, so the stop value and, on model 107, the gate pulses are
  // written on every shorter exposure.
  StopExposureTimer();
  return CAMERA_STATUS_SUCCESS;
}

int CIMX294::SetAnalogGain(int gain) {
  const int32_t g = std::clamp<int32_t>(gain, std::max(mCapability.mGainMin, 1000), mCapability.mGainMax);
  const double x = static_cast<double>(g) / 1000.0;
  // A digital step of x2, x4 or x8 carries what the analog stage (up to x16) cannot.
  uint16_t step = 0;
  double divisor = 1.0;
  // Gain x40 takes step 2 (x4) and leaves x10 for the analog code, (1 − 1/10) · 2048, about 1843.
  if (x > 64.0) {
    step = 3;
    divisor = 8.0;
  } else if (x > 32.0) {
    step = 2;
    divisor = 4.0;
  } else if (x > 16.0) {
    step = 1;
    divisor = 2.0;
  }
  const uint16_t code = static_cast<uint16_t>(SaturateToUint32((1.0 - 1.0 / (x / divisor)) * 2048.0) & 0xFFFF);
  // The code spans 11 bits, a low byte and 3 high bits; the digital step goes to 0x3012.
  const RegisterEntry list[] = {{0x302B, 1}, {0x3092, 1}, {0x300A, Lo(code)},
                                {0x300B, static_cast<uint16_t>((code >> 8) & 7)}, {0x3012, step}, {0x302B, 0}};
  const int status = WriteRegs(std::span<const RegisterEntry>(list));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The stored gain is rebuilt from code and divisor: code 1843 with divisor 4 gives 2048000 · 4 /
  // 205, about 39961.
  mAnalogGain = SaturateToInt32(2048000.0 * divisor / static_cast<double>(2048 - std::min<int>(code, 2047)));
  return CAMERA_STATUS_SUCCESS;
}

int CIMX294::Img_Disable() { return DisableWith(0x3000, 0x1B); }

int CIMX294::SetTriggerMode(int mode) {
  if (!OnOwnModel() || mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  const int status = RunTriggerPart(mode);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (mode == 0) {
    SetExposureTime(mExposureTimeUs);
    return CAMERA_STATUS_SUCCESS;
  }
  // Whether a timer runs decides this, not the long-exposure mode; without a timer the stop
  // sequence is skipped.
  if (mExposureTimer != nullptr) StopExposureTimer();
  return CAMERA_STATUS_SUCCESS;
}

int CIMX294::SoftTrigger() {
  if (!OnOwnModel()) return CAMERA_STATUS_UNSUPPORTED;
  // A running timer restarts at phase 0 with the readout pause as its first interval.
  if (mExposureTimer != nullptr) StartExposureTimer(kReadoutPauseMs);
  return Hw()->FireSoftTrigger();
}

int CIMX294::SetRoiOffset(int x, int y) {
  mRoiX = x;
  mRoiY = y;
  ApplyRoi();
  return CAMERA_STATUS_SUCCESS;
}

// Resolution index 28 and a mask with only bit 28 set.
void CIMX294::GetDefaults(SensorDefaults* d) { FillDefaults(d, 28, uint64_t{1} << 28); }

QZ_REGISTER_SENSOR_CLASS(CIMX533);
QZ_REGISTER_SENSOR_CLASS(CIMX294);
