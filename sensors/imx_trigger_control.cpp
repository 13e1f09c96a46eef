/*
 * Read-modify-write of the trigger-control word: the outputs read back are kept, flag is always
 * written as 1, and source and enable follow the mode.
 */
#include "sensors/imx_trigger_control.h"

#include "camera/status_codes.h"

int WriteTriggerControlForMode(imginf* device, int mode) {
  // Unknown modes return success before the null check, so they never touch the device.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  if (device == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  uint16_t outputs = 0;
  uint16_t source = 1;  // kept for the hardware mode; 1 when the device reports none
  uint16_t flag = 0;
  uint16_t enable = 0;
  int status = device->ReadTriggerControl(&outputs, &source, &flag, &enable);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const uint32_t newOutputs = static_cast<uint32_t>(outputs) | 0x108;
  switch (mode) {
    case 0:
      return device->WriteTriggerControl(newOutputs, 0, 1, 0);
    case 1:
      return device->WriteTriggerControl(newOutputs, 6, 1, 1);
    default:
      return device->WriteTriggerControl(newOutputs, source, 1, 1);
  }
}
