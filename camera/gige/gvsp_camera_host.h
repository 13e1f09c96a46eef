#pragma once
// A GigE camera as the stream receivers see it (frame description, model, resend).
#include "camera/gige/gige_camera.h"
#include "camera/gige/gvsp_block.h"

class GvspCameraHost : public GvspStreamHost {
 public:
  explicit GvspCameraHost(CGigeCamera* camera) : mCamera(camera) {}
  int GetFrameInfo(FrameHead* head) override { return mCamera->GetFrameInfo(head); }
  DeviceModelCode StreamModelCode() override { return mCamera->GetModelCode(); }
  bool IsResendSupported() override { return mCamera->IsResendSupported(); }
  int SendPacketResend(uint16_t blockId, uint32_t first, uint32_t last) override {
    return mCamera->SendPacketResend(blockId, first, last);
  }

 private:
  CGigeCamera* mCamera;
};
