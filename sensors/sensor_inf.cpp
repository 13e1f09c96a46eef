/*
 * Default bodies for the optional SensorInf operations: WDR, WDR parameter and temperature report
 * unsupported, while setting an ROI offset succeeds without doing anything.
 */
#include "sensors/sensor_inf.h"

#include "camera/status_codes.h"

int SensorInf::SetWdr(int) { return CAMERA_STATUS_UNSUPPORTED; }

int SensorInf::GetWdr(int* mode) {
  // A null pointer is refused rather than written through.
  if (mode == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *mode = 0;
  return CAMERA_STATUS_UNSUPPORTED;
}

int SensorInf::SetRoiOffset(int, int) { return CAMERA_STATUS_SUCCESS; }

int SensorInf::SetWdrParam(int) { return CAMERA_STATUS_UNSUPPORTED; }

int SensorInf::GetTemperature(float*) { return CAMERA_STATUS_UNSUPPORTED; }
