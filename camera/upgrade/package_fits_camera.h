#pragma once
// Whether an upgrade package is meant for a camera: the camera type in the header
// is the camera's, and the package's compatibility table lists the camera's sensor
// together with the board its configuration block names.
#include "camera/upgrade/package_reader.h"
#include "camera/wq_device.h"

// Reads the compatibility table from the reader (which must have just read the
// header). 0 when the package fits; -4 when it is for another camera or the camera's
// record, configuration block or sensor type cannot be read; -54 when the table
// itself runs past the end of the file (a damaged package).
int PackageFitsCamera(CWQDevice* device, UpgradePackageReader& reader, const UpgradePackageHeader& header);
