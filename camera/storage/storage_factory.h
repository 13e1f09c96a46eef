#pragma once
// Chooses and makes the storage object of an open camera from its type word (and,
// for GigE cameras, its hardware version text).
#include <memory>

#include "camera/storage/storage_data.h"

class CWQDevice;

// USB3: flash storage, kept only when both blocks load; USB2: EEPROM layout 1 when
// the EEPROM starts with its magic, else layout 0; GigE: flash storage by hardware
// version ("v4.0", "v3.0", other), kept only when both blocks load. Null for any
// other camera type or when the camera cannot be read.
std::unique_ptr<CStorageData> CreateStorage(CWQDevice* device, const char* hardwareVersion);
