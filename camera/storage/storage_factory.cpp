/*
 * Builds the storage object for an open camera from its device type. USB2 chooses an EEPROM layout
 * by probing the EEPROM's first word. USB3 and GigE choose a flash class, GigE by its hardware
 * version text. Flash objects go through LoadFlash, which returns null unless both block images
 * show their magic.
 */
#include "camera/storage/storage_factory.h"

#include <cstring>

#include "camera/storage/eeprom_data.h"
#include "camera/storage/flash_data.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"

namespace {

// A flash camera's storage is usable only when both block images hold their magic.
std::unique_ptr<CStorageData> LoadFlash(std::unique_ptr<CFlashData> flash) {
  // Load's result is not checked; usability is judged only from the two magics in the images.
  flash->Load();
  if (flash->FactoryImage().mMagic != kFlashFactoryMagic || flash->UserImage().mMagic != kFlashUserMagic) {
    return nullptr;
  }
  return flash;
}

}  // namespace

std::unique_ptr<CStorageData> CreateStorage(CWQDevice* device, const char* hardwareVersion) {
  if (device == nullptr) return nullptr;
  uint16_t type = 0;
  if (device->GetDeviceType(&type) != 0) return nullptr;
  switch (type) {
    case DEVICE_TYPE_USB3:
      return LoadFlash(std::make_unique<CFlashData>(device));
    case DEVICE_TYPE_USB2: {
      uint8_t bytes[4];
      // A failed read gives null. A readable word other than the layout-1 magic selects layout 0.
      if (device->ReadEeprom(kEepromBase, bytes, sizeof(bytes)) != 0) return nullptr;
      uint32_t magic = 0;
      std::memcpy(&magic, bytes, sizeof(magic));
      if (magic == kEepromLayout1Magic) return std::make_unique<CEEPromData1>(device);
      return std::make_unique<CEEPromData0>(device);
    }
    case DEVICE_TYPE_GIGE: {
      // A null version counts as empty. Matching is exact, so any other text selects
      // CGigeFlashData.
      const char* version = hardwareVersion ? hardwareVersion : "";
      DebugTraceA("read hardware version %s\n", version);
      if (std::strcmp(version, "v4.0") == 0) return LoadFlash(std::make_unique<CGigeFlash4MDataEF>(device));
      if (std::strcmp(version, "v3.0") == 0) return LoadFlash(std::make_unique<CGigeFlash4MData>(device));
      return LoadFlash(std::make_unique<CGigeFlashData>(device));
    }
    default:
      return nullptr;
  }
}
