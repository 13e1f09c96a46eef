#pragma once
// A GigE camera whose stream arrives whole through the packet-filter driver.
#include "camera/gige/gige_camera.h"

class CIOPoolMgr;

class CGigeCameraByFilter : public CGigeCamera {
 public:
  // pool: where the stream's reads complete (not owned).
  CGigeCameraByFilter(const char* path, const char* name, const char* driverVersion, const char* adapterDescription,
                      const gige::DiscoveryAck& ack, CIOPoolMgr* pool);
  ~CGigeCameraByFilter() override;

  // The common close; afterwards, on every close, the driver gets the kept record back.
  int CloseDevice() override;
  CGVSPReceiver* CreateReceiver(const YQComponent::SocketAddress& streamEndpoint, int readRequestCount) override;
  // Hands the kept discovery acknowledge back to the driver: 0 or -1.
  int UpdateAckInDriver();
  // ForceIp, then UpdateAckInDriver; the FORCEIP status.
  virtual int ForceIpAndUpdateAck(bool persistent, uint32_t ip, uint32_t mask, uint32_t gateway);

  void SetCompletionPool(CIOPoolMgr* pool) { mPool = pool; }

 private:
  CIOPoolMgr* mPool;
};
