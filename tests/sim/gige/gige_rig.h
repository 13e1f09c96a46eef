#pragma once
// Test rig for programs running in a private network namespace: simulated GigE
// cameras on loopback addresses and a CGigeCamera with its control socket open.
#include <arpa/inet.h>

#include <memory>
#include <string>

#include "camera/gige/gige_camera.h"
#include "sim/gige/sim_gige_camera.h"
#include "sim/gige/sim_gige_network.h"
#include "sim/hardware_model.h"

namespace qzt {

// A GigE camera whose open only readies the control socket, as the device open does
// before its first command; the stream side is not used by these tests.
class TestGigeCamera : public CGigeCamera {
 public:
  using CGigeCamera::CGigeCamera;
  ~TestGigeCamera() override { CloseDevice(); }
  int OpenDevice(void*) override {
    mControlSocket.open();
    mControlSocket.bind(static_cast<uint16_t>(0));
    mControlSocket.set_dontfragment();
    return 0;
  }
  int CloseDevice() override {
    std::lock_guard<std::mutex> lock(mCommandLock);
    mControlSocket.close();
    return 0;
  }
  int OpenStream(FrameWriter*, SensorInitParams*) override { return -4; }
  int CloseStream() override { return 0; }
  int StartCapture() override { return -1; }
  int StopCapture() override { return -1; }
  CGVSPReceiver* CreateReceiver(const YQComponent::SocketAddress&, int) override { return nullptr; }
  void SetModel(DeviceModelCode code) { mModelCode = code; }
  void SetGvcpCapability(uint32_t word) { mGvcpCapability = word; }
  void SetRequestId(uint16_t id) { mRequestId = id; }
  uint16_t LocalPort() {
    YQComponent::SocketAddress a;
    return mControlSocket.get_address(a).port();
  }
};

inline uint32_t Ip(const char* text) { return inet_addr(text); }

inline std::shared_ptr<qzsim::HardwareModel> GigeHardware(DeviceModelCode model = 201, SensorTypeCode sensor = 14) {
  qzsim::HardwareIdentity id;
  id.deviceType = DEVICE_TYPE_GIGE;
  id.model = model;
  id.sensorType = sensor;
  id.boardId = 0xAA310003;
  return std::make_shared<qzsim::HardwareModel>(id);
}

inline qzsim::SimGigeCameraConfig SimConfig(const char* ip, const char* serial = "GE0001") {
  qzsim::SimGigeCameraConfig c;
  c.ip = Ip(ip);
  c.mask = Ip("255.0.0.0");
  c.gateway = Ip("127.0.0.254");
  c.serialNumber = serial;
  c.mac[5] = static_cast<uint8_t>(Ip(ip) >> 24);
  return c;
}

// One simulated camera and a client camera pointed at it through its discovery record.
struct GigeRig {
  qzsim::SimGigeNetwork network;
  std::shared_ptr<qzsim::HardwareModel> hardware;
  std::unique_ptr<qzsim::SimGigeCamera> sim;
  std::shared_ptr<TestGigeCamera> camera;

  explicit GigeRig(const char* ip = "127.0.0.2", DeviceModelCode model = 201)
      : hardware(GigeHardware(model)) {
    sim = std::make_unique<qzsim::SimGigeCamera>(SimConfig(ip), hardware, &network);
    const gige::DiscoveryAck ack = sim->CurrentAck();
    camera = std::make_shared<TestGigeCamera>("GE0001", "QZ-GE200", "v1.2", "lo", ack);
    camera->OpenDevice(nullptr);
    camera->SetModel(model);
  }
  bool Ready() const { return network.Running() && sim->Running(); }
};

}  // namespace qzt
