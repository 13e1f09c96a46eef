/*
 * Sets up a simulated GigE camera that is reached over loopback, and a socket camera object aimed
 * at it. The constructor admits the loopback adapter, builds the hardware model and may write its
 * flash. It then starts the simulated camera on the shared network and builds the camera object
 * from the simulator's current discovery acknowledge, so each step depends on the one before it.
 */
#pragma once
// A simulated GigE camera with its identity and configuration in flash, and a socket
// camera object pointed at it, for tests of the open, the heartbeat and the stream.
#include <arpa/inet.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "camera/gige/gige_camera_by_socket.h"
#include "platform/net/adapter_allow_list.h"
#include "sim/gige/sim_gige_camera.h"
#include "sim/gige/sim_gige_network.h"
#include "sim/hardware_model.h"
#include "sim/storage_builder.h"

namespace qzt {

struct OpenRigOptions {
  const char* ip = "127.0.0.2";
  DeviceModelCode model = 201;
  uint32_t boardId = 0xAA310003;
  SensorTypeCode sensor = 17;  // IMX178C
  const char* serial = "GE000A1F";
  bool storage = true;
  uint32_t mtu = 9000;
  uint16_t streamSourcePort = 20202;  // what the camera's SCSP0 register reads
};

// The simulated camera keeps a pointer to network, and members are destroyed in reverse order, so
// network outlives sim.
struct OpenRig {
  qzsim::SimGigeNetwork network;
  std::shared_ptr<qzsim::HardwareModel> hardware;
  std::unique_ptr<qzsim::SimGigeCamera> sim;
  std::shared_ptr<CGigeCameraBySocket> camera;

  explicit OpenRig(const OpenRigOptions& o = {}) {
    setenv(qz::net::kGigeAdaptersSetting, "lo", 1);  // the cameras are reached through loopback
    qzsim::HardwareIdentity id;
    id.deviceType = DEVICE_TYPE_GIGE;
    id.model = o.model;
    id.sensorType = o.sensor;
    id.boardId = o.boardId;
    hardware = std::make_shared<qzsim::HardwareModel>(id);
    // With storage off the flash is left unwritten.
    if (o.storage) {
      qzsim::StorageContents contents;
      contents.serial = o.serial;
      contents.modelName = "QZ-GE201";
      contents.seriesName = "QG";
      contents.friendlyName = "cam";
      contents.interfaceText = "GigE";
      // Device type goes in the upper 16 bits and the sensor code in the lower; sensor 17 gives
      // 0x0011 in the low half.
      contents.typeWord = static_cast<uint32_t>(DEVICE_TYPE_GIGE) << 16 | (static_cast<uint32_t>(o.sensor) & 0xFFFF);
      contents.sensorType = o.sensor;
      contents.config.mBoardId = o.boardId;
      contents.config.mWrittenFlag = 1;
      qzsim::WriteFlashBlocks(*hardware, qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, "v4.0"), contents);
    }
    qzsim::SimGigeCameraConfig c;
    c.ip = inet_addr(o.ip);
    c.mask = inet_addr("255.0.0.0");
    c.gateway = inet_addr("127.0.0.254");
    c.serialNumber = o.serial;
    c.streamMtu = o.mtu;
    c.streamSourcePort = o.streamSourcePort;
    c.mac[5] = static_cast<uint8_t>(inet_addr(o.ip) >> 24);
    sim = std::make_unique<qzsim::SimGigeCamera>(c, hardware, &network);
    camera = std::make_shared<CGigeCameraBySocket>(o.serial, "QZ-GE201", "v1.2", "lo", sim->CurrentAck());
  }
  ~OpenRig() {
    // Members are destroyed only after this body, so without this reset the camera would outlive
    // the adapter setting.
    camera.reset();
    unsetenv(qz::net::kGigeAdaptersSetting);
  }
  bool Ready() const { return network.Running() && sim->Running(); }
  uint32_t Ccp() const { return sim->Register(0x0A00); }
};

}  // namespace qzt
