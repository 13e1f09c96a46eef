/*
 * Names media-type codes by searching a fixed code-to-name table. Fills a capability's raw
 * media-type list from a sensor's default types, one entry per type with its position, code and
 * name.
 */
#include "camera/media_type_list.h"

#include "camera/camera_capability.h"
#include "camera/wq_device.h"

namespace {

struct MediaTypeName {
  uint32_t mediaType;
  const char* name;
};

// Names of the media types the camera stack knows, GigE Vision style.
constexpr MediaTypeName kMediaTypeNames[] = {
    {0x01080008, "Bayer GRBG8"},         {0x01080009, "Bayer RGGB8"},
    {0x0108000A, "Bayer GBRG8"},         {0x0108000B, "Bayer BGGR8"},
    {0x0110000C, "Bayer GRBG10"},        {0x0110000D, "Bayer RGGB10"},
    {0x0110000E, "Bayer GBRG10"},        {0x0110000F, "Bayer BGGR10"},
    {0x01100010, "Bayer GRBG12"},        {0x01100011, "Bayer RGGB12"},
    {0x01100012, "Bayer GBRG12"},        {0x01100013, "Bayer BGGR12"},
    {0x02180014, "RGB8"},                {0x02180015, "BGR8"},
    {0x02200014, "RGBA8"},               {0x02200015, "BGR8"},  // 32-bit BGR keeps the 24-bit name
    {0x010C0026, "Bayer GRBG10 Packed"}, {0x010C0027, "Bayer RGGB10 Packed"},
    {0x010C0028, "Bayer GBRG10 Packed"}, {0x010C0029, "Bayer BGGR10 Packed"},
    {0x010C002A, "Bayer GRBG12 Packed"}, {0x010C002B, "Bayer RGGB12 Packed"},
    {0x010C002C, "Bayer GBRG12 Packed"}, {0x010C002D, "Bayer BGGR12 Packed"},
    {0x0110002E, "Bayer GRBG16"},        {0x0110002F, "Bayer RGGB16"},
    {0x01100030, "Bayer GBRG16"},        {0x01100031, "Bayer BGGR16"},
    {0x01080000, "Mono8"},               {0x01080002, "Mono8 Signed"},
    {0x01100003, "Mono10"},              {0x010C0004, "Mono10 Packed"},
    {0x01100005, "Mono12"},              {0x010C0006, "Mono12 Packed"},
    {0x01100025, "Mono14"},              {0x01100007, "Mono16"},
};

}  // namespace

// Linear search: the first row with the code wins, and a code not in the table gives null.
const char* MediaTypeNameMapFind(uint32_t mediaType) {
  for (const MediaTypeName& row : kMediaTypeNames) {
    if (row.mediaType == mediaType) return row.name;
  }
  return nullptr;
}

void BuildMediaTypeList(CameraCapability* cap, const SensorDefaults* defaults) {
  // A null capability is left as it is.
  if (cap == nullptr) return;
  cap->mRawMediaTypes.clear();
  // Null defaults leave the list empty, with a count of 0.
  if (defaults != nullptr) {
    cap->mRawMediaTypes.reserve(defaults->mMediaTypes.size());
    int32_t index = 0;
    for (uint32_t type : defaults->mMediaTypes) {
      MediaTypeEntry entry{};
      // Indexes run 0, 1, 2 in the defaults' order, and repeated types get entries of their own.
      entry.mIndex = index++;
      entry.mMediaType = type;
      const char* name = MediaTypeNameMapFind(type);
      // A code without a name gets kUnknownMediaTypeName, so every entry carries a name.
      CopyTextField(entry.mName, sizeof(entry.mName), name != nullptr ? name : kUnknownMediaTypeName);
      cap->mRawMediaTypes.push_back(entry);
    }
  }
  // The selected slot goes back to the first entry, and the count is taken from the rebuilt list.
  cap->mRawMediaTypeSlot = 0;
  cap->mRawMediaTypeCount = static_cast<int32_t>(cap->mRawMediaTypes.size());
}
