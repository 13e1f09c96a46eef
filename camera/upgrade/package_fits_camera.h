#pragma once
// Whether an upgrade package is meant for a camera: the camera type in the header
// is the camera's, and the package's compatibility table lists the camera's sensor
// together with the board its configuration block names.
#include "camera/upgrade/package_reader.h"
#include "camera/wq_device.h"

// Reads the compatibility table from the reader (which must have just read the
// header). False when anything needed cannot be read: the device record, the
// storage's configuration block or sensor type, or the table itself.
bool PackageFitsCamera(CWQDevice* device, UpgradePackageReader& reader, const UpgradePackageHeader& header);
