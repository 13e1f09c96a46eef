/*
 * Records every vendor request under one mutex and answers it without hardware. A request is
 * logged first, then it may be failed by a standing or one-shot script entry. Otherwise Answer
 * builds a reply from the register maps and fixed fields, which is cut or zero-padded to the
 * requested input length, and a queued wrong status byte may overwrite its status position.
 * Scripting calls must come before the request they are meant to affect. Open and close always
 * succeed, while capture always fails.
 */
#pragma once
// A USB camera whose vendor requests are recorded instead of sent. It answers them
// like a camera bridge would (FPGA and sensor register files, status bytes by the
// request's rule) and can be scripted to fail a request, answer a wrong status
// byte or return a short reply.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "camera/usb/usb_camera.h"
#include "camera/usb/usb_vendor_requests.h"

namespace qzt {

// One recorded request. out holds the sent payload only for requests that read nothing back.
struct UsbRequest {
  uint8_t code;
  uint16_t value;
  uint16_t index;
  uint16_t inLength;
  std::vector<uint8_t> out;
};

class RecordingUsbCamera : public CUsbCamera {
 public:
  explicit RecordingUsbCamera(DeviceModelCode model = 0)
      : CUsbCamera("usb-path", "USB camera", "V1.0") {
    mModelCode = model;
  }
  ~RecordingUsbCamera() override { StopBackgroundWork(); }

  void SetModel(DeviceModelCode model) { mModelCode = model; }
  void SetDeviceInfo(const DeviceInfo& info) { mDeviceInfo = info; }
  void AdoptSensor(std::unique_ptr<SensorInf> sensor) { mSensor = std::move(sensor); }

  // ---- scripting ----
  std::map<uint16_t, uint16_t> fpga;    // FPGA register file
  std::map<uint16_t, uint16_t> sensor;  // sensor register file
  // Answered low byte first, so 0x1301 is sent as {0x01, 0x13}.
  uint16_t deviceType = 0x1301;
  uint16_t firmwareVersion = 0x1234;
  uint16_t temperatureRaw107 = 0x1900;
  std::vector<uint8_t> i2cReply = {0, 0};
  // SetReadRequestCount only accepts values from 1 to 10.
  int readRequestCount = 6;

  // The next request with this code fails as a transfer (once per entry).
  void FailNext(uint8_t code) { Lock l(mu_); failNext_.push_back(code); }
  // Every request with this code fails until cleared.
  void FailAlways(uint8_t code, bool on = true) { Lock l(mu_); failAlways_[code] = on; }
  // The next reply to this code carries this status byte instead of the right one.
  void WrongStatusNext(uint8_t code, uint8_t status) { Lock l(mu_); wrongStatus_[code].push_back(status); }

  // ---- inspection ----
  std::vector<UsbRequest> Requests() const { Lock l(mu_); return requests_; }
  size_t RequestCount() const { Lock l(mu_); return requests_.size(); }
  void Clear() { Lock l(mu_); requests_.clear(); }
  // Readable transcript: "W16=0x15c" FPGA write, "R16" FPGA read, "S0x3000=0x1"
  // sensor write, other requests as "D5 v=0x2 i=0x0 in=4 out=[1,2]".
  std::vector<std::string> Log() const {
    Lock l(mu_);
    std::vector<std::string> out;
    for (const UsbRequest& r : requests_) out.push_back(Format(r));
    return out;
  }
  // An FPGA write to index 16 with value 0x15c prints as "W16=0x15c". Other codes print as two hex
  // digits, followed by their out bytes in decimal, separated by commas.
  static std::string Format(const UsbRequest& r) {
    char text[160];
    if (r.code == qz::usb::kReqFpgaWrite) {
      std::snprintf(text, sizeof(text), "W%u=0x%x", r.index, r.value);
    } else if (r.code == qz::usb::kReqFpgaRead) {
      std::snprintf(text, sizeof(text), "R%u", r.index);
    } else if (r.code == qz::usb::kReqSensorWrite) {
      std::snprintf(text, sizeof(text), "S0x%x=0x%x", r.index, r.value);
    } else {
      std::string bytes;
      for (size_t i = 0; i < r.out.size(); ++i) bytes += (i ? "," : "") + std::to_string(r.out[i]);
      std::snprintf(text, sizeof(text), "%02X v=0x%x i=0x%x in=%u out=[%s]", r.code, r.value,
                    r.index, r.inLength, bytes.c_str());
    }
    // snprintf cuts anything past 159 characters.
    return text;
  }

  // ---- transport stand-ins ----
  int OpenDevice(void*) override { return 0; }
  int CloseDevice() override { return 0; }
  int GetDriverInfo(DriverInfo*) override { return CAMERA_STATUS_UNSUPPORTED; }
  int StartCapture() override { return CAMERA_STATUS_FAILED; }
  int StopCapture() override { return CAMERA_STATUS_FAILED; }
  int SetReadRequestCount(int count) override {
    if (count < 1 || count > 10) return CAMERA_STATUS_BAD_ARGUMENT;
    readRequestCount = count;
    return 0;
  }
  int GetReadRequestCount(int* count) override {
    if (count == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
    *count = readRequestCount;
    return 0;
  }

  // A request is recorded before any failure is applied, so failed requests still show in the log.
  int VendorRequest(uint8_t code, uint16_t value, uint16_t index, uint16_t inLength, void* in,
                    uint16_t outLength, const void* outData) override {
    Lock l(mu_);
    UsbRequest r{code, value, index, inLength, {}};
    // Sent bytes are kept only when the request reads nothing, because the same call cannot both
    // send and receive.
    if (inLength == 0 && outLength != 0) {
      const uint8_t* p = static_cast<const uint8_t*>(outData);
      r.out.assign(p, p + outLength);
    }
    requests_.push_back(r);
    // operator[] inserts false for codes never scripted, so those pass.
    if (failAlways_[code]) return CAMERA_STATUS_FILE_CREATE_FAILED;
    // Only the first matching entry is removed: FailNext twice with one code fails the next two
    // such requests.
    for (auto it = failNext_.begin(); it != failNext_.end(); ++it) {
      if (*it == code) {
        failNext_.erase(it);
        return CAMERA_STATUS_FILE_CREATE_FAILED;
      }
    }
    // Answer runs before the inLength check, so register writes that expect no reply still update
    // the maps.
    std::vector<uint8_t> reply = Answer(r);
    if (inLength == 0) return 0;
    // Pads with zeros or truncates. An FPGA read answered {lo, hi, 8} with inLength 2 loses its
    // status byte.
    reply.resize(inLength, 0);
    auto& wrong = wrongStatus_[code];
    if (!wrong.empty()) {
      const qz::usb::UsbRequestRule* rule = qz::usb::FindUsbRequestRule(code);
      // The wrong byte goes first when the rule says so; otherwise, and for codes without a rule,
      // it goes last. A queued wrong status is kept until a request of that code reads a reply.
      const bool first = rule && rule->at == qz::usb::UsbStatusAt::kFirst;
      reply[first ? 0 : inLength - 1] = wrong.front();
      wrong.pop_front();
    }
    std::memcpy(in, reply.data(), inLength);
    return 0;
  }

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  std::vector<uint8_t> Answer(const UsbRequest& r) {
    using namespace qz::usb;
    auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
    auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    switch (r.code) {
      case kReqFpgaWrite:
        fpga[r.index] = r.value;
        return {8};
      case kReqFpgaRead:
        // Unwritten registers read as 0, and operator[] adds them to the map.
        return {lo(fpga[r.index]), hi(fpga[r.index]), 8};
      case kReqSensorWrite:
        sensor[r.index] = r.value;
        return {8};
      case kReqSensorRead:
        return {lo(sensor[r.index]), hi(sensor[r.index]), 8};
      case kReqDeviceType:
        return {lo(deviceType), hi(deviceType)};
      case kReqFirmwareVersion:
        return {lo(firmwareVersion), hi(firmwareVersion)};
      case kReqTemperature107:
        return {lo(temperatureRaw107), hi(temperatureRaw107), 8};
      case kReqI2c: {
        std::vector<uint8_t> reply = {8};
        reply.insert(reply.end(), i2cReply.begin(), i2cReply.end());
        return reply;
      }
      // Every GPIO line reads back 1.
      case kReqGpioRead:
        return {1};
      default: {
        const UsbRequestRule* rule = FindUsbRequestRule(r.code);
        // Codes without a rule, or whose rule is not kEight, answer status 0.
        if (rule && rule->status == UsbStatusRule::kEight) return {8};
        return {0};
      }
    }
  }

  // Guards the request log and the three script tables. Answer is called while VendorRequest
  // already holds it.
  mutable std::recursive_mutex mu_;
  std::vector<UsbRequest> requests_;
  // Codes queued by FailNext, each consumed by one matching request.
  std::deque<uint8_t> failNext_;
  std::map<uint8_t, bool> failAlways_;
  // Per-code queues of status bytes, each byte used by one reply with a nonzero input length.
  std::map<uint8_t, std::deque<uint8_t>> wrongStatus_;
};

}  // namespace qzt
