#pragma once
// The hardware behind a simulated camera, shared by the simulated USB and GigE
// cameras: identity, EEPROM, NOR flash, the FPGA's register file and configuration
// port, the sensor's register file, bridge GPIO lines, I2C targets, the cooler and
// a frame generator. It knows nothing of any transport: a simulated camera turns
// its requests (vendor requests, GVCP commands) into calls on this model.
//
// Every public operation is thread-safe (one internal mutex); hooks installed with
// SetSensorModel / AttachI2cSlave / SetFpgaImageRecogniser are called under it and
// must not call back into the model.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/device_records.h"
#include "sensors/sensor_records.h"
#include "sim/frame_generator.h"

namespace qzsim {

constexpr uint32_t kEepromBytes = 0x8000;      // USB2 EEPROM (layouts need up to 0x7C00)
constexpr uint32_t kFlashBytes = 4u << 20;     // NOR flash, large enough for every layout
constexpr uint32_t kFlashSectorBytes = 0x1000;

// FPGA registers with a meaning of their own (16-bit values on USB).
constexpr uint32_t kFpgaRegDrpStrobe = 6;     // 1 read, 2 write (models with a DRP)
constexpr uint32_t kFpgaRegDrpAddress = 7;    // address * 2 + 1 during an access
constexpr uint32_t kFpgaRegDrpWriteData = 8;
constexpr uint32_t kFpgaRegDrpReadData = 9;
constexpr uint32_t kFpgaRegCooler = 38;       // bit 4 cooler drive on, bit 5 cooler power
constexpr uint32_t kFpgaRegTriggerCommand = 128;  // 1 fires a software trigger, 2 command 2
constexpr uint32_t kFpgaRegVersion = 129;
constexpr uint32_t kFpgaRegInputLevel = 130;
constexpr uint32_t kFpgaRegPllStatus = 131;   // bit 0 PLL locked

// What a camera identifies itself with.
struct HardwareIdentity {
  uint16_t deviceType = DEVICE_TYPE_USB2;  // DeviceTypeCode
  uint16_t firmwareVersion = 0x1000;       // four 4-bit fields a.b.c.d from the top
  uint32_t boardId = 0;                    // BoardId kept in the configuration block
  DeviceModelCode model = 0;
  SensorTypeCode sensorType = 0;
};

// One access to camera memory, in the order it happened.
struct MemoryAccess {
  enum Kind : uint8_t { kEepromRead, kEepromWrite, kFlashErase, kFlashRead, kFlashWrite };
  Kind kind;
  uint32_t address;
  uint32_t length;
  bool operator==(const MemoryAccess& o) const {
    return kind == o.kind && address == o.address && length == o.length;
  }
  std::string ToString() const;  // e.g. "FlashErase(0x15000, 4096)"
};

// A device on the camera's I2C bus. Returning false is a missing acknowledge.
class I2cSlave {
 public:
  virtual ~I2cSlave() = default;
  // `stop` is false for a write that a read follows without a stop condition.
  virtual bool Write(const uint8_t* data, size_t length, bool stop) = 0;
  virtual bool Read(uint8_t* data, size_t length) = 0;
};

// Sensor register state: unwritten registers read 0.
using SensorRegisters = std::map<uint16_t, uint16_t>;

// Exposure at unity gain that gives the scene its nominal brightness.
constexpr double kNominalExposureUs = 10000.0;

// Behaviour of one sensor beyond a plain register file. The default model is plain
// registers, nominal brightness and the layout hint; sensor models derive from it.
class SensorModel {
 public:
  virtual ~SensorModel() = default;
  // After every register write; may change further registers.
  virtual void OnRegisterWrite(SensorRegisters& regs, uint16_t reg, uint16_t value) {
    (void)regs, (void)reg, (void)value;
  }
  // Scene brightness relative to nominal, from the exposure and gain the registers set.
  virtual double Brightness(const SensorRegisters& regs) const { (void)regs; return 1.0; }
  // The image geometry the registers select; false to leave it to the layout hint.
  virtual bool Layout(const SensorRegisters& regs, FrameLayout* layout) const {
    (void)regs, (void)layout;
    return false;
  }
  // Frame period in microseconds; 0 for the model's default.
  virtual uint32_t FramePeriodUs(const SensorRegisters& regs) const { (void)regs; return 0; }
  // Writes the registers for an exposure (microseconds) and an analog gain (dB), as a
  // client that knows nothing of the sensor asks for them; a sensor not yet
  // programmed gets frame timing of its own first. False when the model cannot.
  virtual bool SetExposure(SensorRegisters& regs, double exposureUs, double gainDb) const {
    (void)regs, (void)exposureUs, (void)gainDb;
    return false;
  }
  // The exposure and gain the registers encode; false when they encode none.
  virtual bool Exposure(const SensorRegisters& regs, double* exposureUs, double* gainDb) const {
    (void)regs, (void)exposureUs, (void)gainDb;
    return false;
  }
};

// Sensor models by sensor type code. A sensor model file registers a maker for its
// codes (QZSIM_REGISTER_SENSOR_MODEL); every hardware model starts with the model
// registered for its sensor, or plain registers when there is none. A maker's model
// must behave like plain registers until the sensor is programmed, so that cameras
// whose tests never touch the sensor see the nominal scene.
using SensorModelMaker = std::shared_ptr<SensorModel> (*)(const HardwareIdentity& identity);
bool RegisterSensorModel(SensorTypeCode code, SensorModelMaker maker);
// The registered model for the identity's sensor, or null.
std::shared_ptr<SensorModel> MakeSensorModel(const HardwareIdentity& identity);

#define QZSIM_CAT2(a, b) a##b
#define QZSIM_CAT(a, b) QZSIM_CAT2(a, b)
#define QZSIM_REGISTER_SENSOR_MODEL(code, maker) \
  static const bool QZSIM_CAT(qzsim_sensor_model_, __LINE__) = ::qzsim::RegisterSensorModel(code, maker)

// Decides whether configuration data is an FPGA image the camera accepts: the FPGA
// version it then reports, or -1 when the FPGA stays unconfigured.
using FpgaImageRecogniser =
    std::function<int(DeviceModelCode model, SensorTypeCode sensor, const std::vector<uint8_t>& image)>;

class HardwareModel {
 public:
  explicit HardwareModel(const HardwareIdentity& identity);
  ~HardwareModel();
  HardwareModel(const HardwareModel&) = delete;
  HardwareModel& operator=(const HardwareModel&) = delete;

  const HardwareIdentity& Identity() const { return identity_; }

  // ---- EEPROM: false when the range leaves the EEPROM (nothing is touched) ----
  bool ReadEeprom(uint32_t address, void* out, uint32_t length);
  bool WriteEeprom(uint32_t address, const void* data, uint32_t length);

  // ---- NOR flash: erase sets a 4 KiB sector to 0xFF, writes can only clear bits ----
  bool EraseFlashSector(uint32_t address);  // the sector holding address
  void EraseFlashChip();
  bool ReadFlash(uint32_t address, void* out, uint32_t length);
  bool WriteFlash(uint32_t address, const void* data, uint32_t length);  // ANDs into flash
  // Fault: bits of mask at address read 0 whatever is erased or written.
  void SetFlashStuckZero(uint32_t address, uint8_t mask);

  // Raw memory for builders and checks: no semantics, not logged.
  void PokeEeprom(uint32_t address, const void* data, uint32_t length);
  std::vector<uint8_t> PeekEeprom(uint32_t address, uint32_t length) const;
  void PokeFlash(uint32_t address, const void* data, uint32_t length);
  std::vector<uint8_t> PeekFlash(uint32_t address, uint32_t length) const;
  std::vector<MemoryAccess> MemoryLog() const;
  void ClearMemoryLog();

  // ---- FPGA register file ----
  // Reads and writes as the camera sees them, with their side effects: software
  // trigger on 128, DRP accesses through 6..9 (models with a DRP), PLL lock in 131.
  uint32_t ReadFpgaReg(uint32_t reg);
  void WriteFpgaReg(uint32_t reg, uint32_t value);
  // Raw register state, no side effects.
  uint32_t FpgaRegister(uint32_t reg) const;
  void SetFpgaRegister(uint32_t reg, uint32_t value);
  // Software triggers fired and not yet taken by the frame source.
  uint32_t PendingSoftTriggers() const;
  bool TakeSoftTrigger();
  uint32_t TriggerCommand2Count() const;
  void SetInputLevel(uint32_t level);  // what register 130 reads
  // Fault: the PLL never locks after a DRP sequence.
  void SetPllLockFails(bool fails);
  // Fault: the next `count` DRP register writes are lost.
  void DropNextDrpWrites(uint32_t count);
  uint16_t DrpRegister(uint8_t address) const;
  // The sensor clock command a GigE camera received (its eight bytes), which the
  // frame period of a sensor clocked by it follows.
  void SetSensorClockCommand(const uint8_t* bytes, size_t length);
  // Trigger and IO control word register of the model (16, 10 or 6).
  uint32_t TriggerControlRegister() const;
  // True when the control word enables triggering; source is bits 1-3.
  bool TriggerEnabled(uint32_t* source) const;

  // ---- sensor ----
  void SetSensorBus(uint8_t address, uint8_t mode);
  uint8_t SensorBusAddress() const;
  uint8_t SensorBusMode() const;
  void WriteSensorReg(uint16_t reg, uint16_t value);
  uint16_t ReadSensorReg(uint16_t reg);
  uint16_t SensorRegister(uint16_t reg) const;      // raw
  void SetSensorRegister(uint16_t reg, uint16_t value);  // raw, no hook
  void SetSensorModel(std::shared_ptr<SensorModel> model);  // null: plain registers

  // ---- bridge GPIO (the FPGA drives its ready and done lines) ----
  void SetGpioDirection(uint8_t line, bool input);
  void SetGpioLevel(uint8_t line, uint8_t level);
  uint8_t GetGpioLevel(uint8_t line);
  void DriveGpioInput(uint8_t line, uint8_t level);  // an external level on an input

  // ---- I2C: clock chip 0x41, lens 0x0C and a MachXO2 stub at 0x40 are attached ----
  void AttachI2cSlave(uint8_t address, std::shared_ptr<I2cSlave> slave);  // null detaches
  bool I2cWrite(uint8_t address, const uint8_t* data, size_t length, bool stop);
  bool I2cRead(uint8_t address, uint8_t* data, size_t length);
  uint8_t ClockChipRegister(uint8_t reg) const;
  uint16_t LensValue() const;  // last value written to the lens

  // ---- cooler and temperature ----
  void SetCoolerDrive(uint16_t code);  // 0..127, 127 = off
  uint16_t CoolerDrive() const;
  // Advances a simple thermal model by one step and returns the temperature (°C):
  // it moves toward the ambient temperature less what the powered cooler removes.
  double ReadTemperature();
  void SetTemperature(double celsius);
  void SetAmbientTemperature(double celsius);

  // ---- FPGA configuration ----
  // Port begin (refused while the FPGA is not ready for data), data, end.
  bool FpgaConfigBegin();
  bool FpgaConfigData(const uint8_t* data, size_t length);
  bool FpgaConfigEnd();
  // Command port of the first-stage FPGA (model 108) and its 32-bit read: the ID
  // code right after command 0x11, the status word otherwise.
  void FpgaConfigCommand(uint8_t command);
  uint32_t FpgaConfigRead32();
  bool FpgaConfigured() const;
  size_t FpgaConfigBytesReceived() const;  // data of the last configuration
  uint32_t FpgaConfigCount() const;        // successful configurations so far
  void SetFpgaConfigured(uint16_t version);  // preset a running design
  void SetFpgaImageRecogniser(FpgaImageRecogniser recogniser);  // null: the default
  // GPIO lines the configuration uses on this model (255 when absent).
  uint8_t ProgramLine() const;
  uint8_t ReadyLine() const;
  uint8_t DoneLine() const;

  // ---- exposure as a standard client sets it ----
  // Through the sensor model's registers where the model encodes exposure; else kept
  // here, and the scene's brightness follows it all the same.
  void SetExposure(double exposureUs, double gainDb);
  // The exposure (microseconds) and gain (dB) in force: what the sensor registers
  // encode, else what was last set, else the nominal 10 ms at 0 dB.
  void Exposure(double* exposureUs, double* gainDb) const;

  // ---- frames ----
  void SetFrameLayoutHint(const FrameLayout& layout);
  // The layout for an image of imageBytes, the first that matches it: the sensor
  // model's, the transport's (`transport`, the geometry the host programmed, when
  // the transport carries one), the hint, rows of the sensor's full width of 8-bit
  // pixels; else rows of 1024 8-bit pixels (or one shorter row).
  FrameLayout CurrentLayout(size_t imageBytes, const FrameLayout* transport = nullptr) const;
  double SceneBrightness() const;
  // The sensor model's period, else the one the registers the host programmed encode
  // (sim/sensors/frame_timing.h), else 33,333 (30 frames a second).
  uint32_t FramePeriodUs() const;
  // Renders the scene for frame `frameNumber` into `length` image bytes.
  void RenderFrame(uint8_t* out, size_t length, uint32_t frameNumber, const FrameLayout* transport = nullptr) const;
  // How the sensor's colour filter sites answer (fixed by the sensor type).
  const ColourResponse& Colour() const { return colour_; }
  // The sensor's full image width and height (0 when unknown).
  uint32_t SensorWidth() const { return sensorWidth_; }
  uint32_t SensorHeight() const { return sensorHeight_; }

 private:
  bool HasDrp() const;
  void Log(MemoryAccess::Kind kind, uint32_t address, uint32_t length);
  void ResetFpgaLocked();
  void EvaluateConfigLocked();
  void DrpStrobeLocked(uint32_t value);
  std::shared_ptr<I2cSlave> SlaveLocked(uint8_t address) const;

  const HardwareIdentity identity_;
  const ColourResponse colour_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> eeprom_;
  std::vector<uint8_t> flash_;
  std::map<uint32_t, uint8_t> flashStuckZero_;
  std::vector<MemoryAccess> memoryLog_;
  std::map<uint32_t, uint32_t> fpgaRegs_;
  uint32_t softTriggers_ = 0;
  uint32_t command2Count_ = 0;
  bool pllLockFails_ = false;
  uint32_t drpWriteDrops_ = 0;
  bool drpTouched_ = false;
  bool drpWritten_ = false;  // the host wrote the PLL's DRP: its clock is the host's
  uint8_t clockCommand_[8] = {};
  bool clockCommandSet_ = false;
  uint16_t drp_[32] = {};
  SensorRegisters sensorRegs_;
  std::shared_ptr<SensorModel> sensorModel_;
  uint8_t busAddress_ = 0;
  uint8_t busMode_ = 0;
  std::map<uint8_t, bool> gpioInput_;
  std::map<uint8_t, uint8_t> gpioLevel_;     // level an output drives
  std::map<uint8_t, uint8_t> gpioExternal_;  // level driven from outside
  std::map<uint8_t, std::shared_ptr<I2cSlave>> i2c_;
  std::shared_ptr<I2cSlave> clockChip_;
  std::shared_ptr<I2cSlave> lens_;
  uint16_t coolerDrive_ = 127;
  double temperature_ = 25.0;
  double ambient_ = 25.0;
  // FPGA configuration state.
  bool fpgaReady_ = false;
  bool fpgaConfigured_ = false;
  bool configMode_ = false;
  bool configDirty_ = false;
  std::vector<uint8_t> configData_;
  size_t lastConfigBytes_ = 0;
  uint32_t configCount_ = 0;
  uint32_t gowinStatus_ = 0;
  uint8_t gowinLastCommand_ = 0;
  FpgaImageRecogniser recogniser_;
  FrameLayout layoutHint_;
  uint32_t sensorWidth_ = 0;
  uint32_t sensorHeight_ = 0;
  // Exposure set for a sensor without a model that encodes it.
  bool plainExposureSet_ = false;
  double plainExposureUs_ = kNominalExposureUs;
  double plainGainDb_ = 0.0;
};

// FPGA version a camera reports after accepting an image for the model and sensor:
// one that the loader counts as up to date where there is one, else 0x0100.
uint16_t AcceptedFpgaVersion(DeviceModelCode model, SensorTypeCode sensor);

}  // namespace qzsim
