// FPGA configuration, image loading and sensor clocks of the USB cameras.
//
// Placeholder bodies: the FPGA loader (configuration port, image selection and
// inflation, the model-specific loading paths) and the sensor clock programming
// replace this whole file. Until then the FPGA is taken as already running the
// right design and the sensor clock as already set, which is what the simulated
// cameras do, so streams open end to end.
#include "camera/status_codes.h"
#include "camera/usb/usb_camera.h"

int CUsbCamera::BeginFpgaConfig() { return CAMERA_STATUS_UNSUPPORTED; }

int CUsbCamera::EndFpgaConfig() { return CAMERA_STATUS_UNSUPPORTED; }

int CUsbCamera::WriteFpgaConfigData(const uint8_t*, uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }

int CUsbCamera::LoadFpgaImage() { return CAMERA_STATUS_SUCCESS; }

int CUsbCamera::SetSensorClock(int, int, int, int, int, int, int, int) {
  return CAMERA_STATUS_SUCCESS;
}
