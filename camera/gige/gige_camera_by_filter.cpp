/*
 * Specializes the GigE camera for streams that come through the packet-filter driver. Each
 * receiver it creates is a filter receiver bound to the completion pool given at construction.
 * After every close, and after a forced address change made through ForceIpAndUpdateAck, the kept
 * discovery acknowledge goes to the driver in one control request on a newly opened filter handle.
 */
#include "camera/gige/gige_camera_by_filter.h"

#include "camera/gige/gvsp_receiver_by_filter.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/gigefilter/gige_filter.h"

CGigeCameraByFilter::CGigeCameraByFilter(const char* path, const char* name, const char* driverVersion,
                                         const char* adapterDescription, const gige::DiscoveryAck& ack,
                                         CIOPoolMgr* pool)
    : CGigeCamera(path, name, driverVersion, adapterDescription, ack), mPool(pool) {}

CGigeCameraByFilter::~CGigeCameraByFilter() {
  // The stream's reads complete into this object's receiver; end them while it exists.
  ReleaseCamera();
}

int CGigeCameraByFilter::CloseDevice() {
  const int status = CGigeCamera::CloseDevice();
  // A failure here is only traced; the caller gets the common close's status. After the last
  // close, ReleaseCamera has set the kept status to 0, and that is the status the driver receives.
  UpdateAckInDriver();
  return status;
}

CGVSPReceiver* CGigeCameraByFilter::CreateReceiver(const YQComponent::SocketAddress& streamEndpoint,
                                                   int readRequestCount) {
  return new CGVSPReceiverByFilter(this, streamEndpoint, readRequestCount, mPool);
}

int CGigeCameraByFilter::UpdateAckInDriver() {
  std::unique_ptr<qz::gigefilter::FilterFile> filter = qz::gigefilter::OpenFilter(qz::gigefilter::kFilterPath);
  if (!filter) {
    DebugTraceA("Open GVSP filter failed, errno %u\r\n", qz::gigefilter::LastError());
    return CAMERA_STATUS_FAILED;
  }
  bool ok;
  {
    std::lock_guard<std::mutex> lock(mAckLock);
    // The record is handed over under the ack lock, so the discovery thread cannot replace it
    // mid-copy.
    ok = filter->Control(qz::gigefilter::IOCTL_GVSP_FILTER_UPDATE_ACK, &mAck, sizeof(mAck), nullptr, 0, nullptr);
  }
  DebugTraceA(ok ? "update discovery ack in driver ok\n" : "update discovery ack in driver failed\n");
  return ok ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_FAILED;
}

int CGigeCameraByFilter::ForceIpAndUpdateAck(bool persistent, uint32_t ip, uint32_t mask, uint32_t gateway) {
  const int status = ForceIp(persistent, ip, mask, gateway);
  UpdateAckInDriver();
  return status;
}
