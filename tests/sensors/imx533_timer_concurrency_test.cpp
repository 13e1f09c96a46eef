// The IMX533 and IMX294 host-timed exposure on a real timer service: the timer thread
// runs the exposure procedure while the caller's thread changes the exposure, starts,
// re-arms and stops the timer. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "camera/timer_mng.h"
#include "platform/clock/clock.h"
#include "sensors/imx533_family.h"
#include "tests/fixtures/recording_device.h"
#include "tests/fixtures/timer_passes.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

// The recording device with one lock around every call the drivers make from either
// thread; counts the procedure's acquisition writes.
class LockedDevice : public qzt::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  int WriteSensorReg(uint16_t address, uint16_t value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if ((address == 0x019E && value == 4) || (address == 0x3111 && value == 1)) acquisitions.fetch_add(1);
    return RecordingDevice::WriteSensorReg(address, value);
  }
  int WriteSensorRegList(const RegisterList* list) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return RecordingDevice::WriteSensorRegList(list);
  }
  int WriteFpgaReg(uint16_t reg, uint32_t value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return RecordingDevice::WriteFpgaReg(reg, value);
  }
  int SetSyncTiming(uint32_t a, uint32_t b, uint32_t c) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return RecordingDevice::SetSyncTiming(a, b, c);
  }
  int FireSoftTrigger() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return RecordingDevice::FireSoftTrigger();
  }
  int ReadTriggerControl(uint16_t* o, uint16_t* s, uint16_t* f, uint16_t* e) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return RecordingDevice::ReadTriggerControl(o, s, f, e);
  }
  int WriteTriggerControl(uint32_t o, uint32_t s, uint32_t f, uint32_t e) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return RecordingDevice::WriteTriggerControl(o, s, f, e);
  }
  int SetTriggerTiming(uint16_t a, uint16_t b) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return RecordingDevice::SetTriggerTiming(a, b);
  }
  std::atomic<int> acquisitions{0};

 private:
  std::mutex mutex_;
};

template <typename Driver>
void ExerciseWhileTheTimerRuns(SensorTypeCode code, DeviceModelCode model, const SensorInitParams& params,
                               uint32_t longLines, uint32_t shortLines) {
  LockedDevice device(model, code);
  // Sleeps of either thread advance this clock instead of waiting; the timer's due
  // times follow it too.
  qz::ManualClock clock;
  qz::ScopedClock scope(clock);
  CTimerMng manager;
  // Each step of the clock is followed by a whole pass of the timer service, so the
  // procedure has run at the new time before the next step or check.
  qzt::TimerPasses passes(&manager);
  TimerMngExposureService service(&manager);
  {
    Driver driver(code, &device);
    driver.SetExposureTimerService(&service);
    SensorInitParams p = params;
    ASSERT_EQ(driver.InitSensor(&p), 0);

    // Bounded in rounds, not in time: each step waits for the timer service itself.
    int round = 0;
    while (device.acquisitions.load() < 20 && round < 200) {
      // Exposure changes re-arm the running timer at phase 0; every eighth round
      // stops it with a short exposure and starts a new one.
      if (round % 8 == 7) {
        ASSERT_EQ(driver.SetExposureLines(shortLines), 0);
      }
      ASSERT_EQ(driver.SetExposureLines(longLines + static_cast<uint32_t>(round % 3)), 0);
      EXPECT_TRUE(driver.ExposureTimerRunning());
      // Time runs on past the readout pause and the exposure.
      for (int step = 0; step < 4; ++step) {
        clock.Advance(std::chrono::seconds(3));
        ASSERT_TRUE(passes.WaitForWholePass());
      }
      ++round;
    }
    EXPECT_GE(device.acquisitions.load(), 20);
    EXPECT_EQ(driver.Uninit(), 0);
    EXPECT_FALSE(driver.ExposureTimerRunning());
  }
  // Nothing runs on the driver after it is gone.
  const int after = device.acquisitions.load();
  clock.Advance(std::chrono::seconds(10));
  ASSERT_TRUE(passes.WaitForWholePass());
  EXPECT_EQ(device.acquisitions.load(), after);
}

TEST(Imx533TimerConcurrency, Imx533ExposureChangesWhileTheProcedureRuns) {
  ExerciseWhileTheTimerRuns<CIMX533>(38, 107, s11t::MakeParams(25, 3008, 3008, 2, 0x01080008), 70000, 1000);
}

TEST(Imx533TimerConcurrency, Imx294ExposureChangesWhileTheProcedureRuns) {
  ExerciseWhileTheTimerRuns<CIMX294>(39, 201, s11t::MakeParams(28, 4144, 2822, 2, 0x01080008), 30000, 1000);
}

}  // namespace
