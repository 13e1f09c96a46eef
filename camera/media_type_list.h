#pragma once
// The list of raw media types a sensor delivers, named for the configuration dialogs.
#include <cstdint>

#include "sensors/sensor_records.h"

struct CameraCapability;

// Name given to a media type that the name map does not hold.
constexpr const char* kUnknownMediaTypeName = "Unknow media type";

// The name of a media type from the media-type name map, or null when it has none.
const char* MediaTypeNameMapFind(uint32_t mediaType);

// Replaces cap's raw media-type list with the defaults' media types in order, each with
// its position, code and name (at most 31 characters).
void BuildMediaTypeList(CameraCapability* cap, const SensorDefaults* defaults);
