#pragma once
// Chooses the upgrade class that fits a camera and runs it; the bodies of the
// devices' UpgradeFirmware. The device lock is held for the whole upgrade, so the
// camera's storage and memory see no other caller meanwhile.
#include "camera/device_records.h"

class CUsbCamera;
class CWQDevice;

// USB cameras by device type: USB3 (0x1301) CUpgradeU3Camera, USB2 (0x1201)
// CUpgradeU2Camera; a failed type read is returned, any other type gives -4.
int UpgradeUsbCamera(CUsbCamera* camera, const char* file, UpgradeProgressCallback progress, int user);

// GigE cameras by model: 203 and 204 CUpgradeGigeCameraFlash4M, 205
// CUpgradeGigeCameraFlash4MEF, every other model CUpgradeGigeCamera.
int UpgradeGigeCamera(CWQDevice* camera, DeviceModelCode model, const char* file, UpgradeProgressCallback progress,
                      int user);
