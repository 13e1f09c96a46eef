#pragma once
// The 38 preset resolutions in their fixed display order, with the sensor area and
// decimation each preset uses on each sensor.
#include <cstddef>
#include <cstdint>

#include "camera/device_records.h"
#include "sensors/sensor_records.h"

struct CameraCapability;

constexpr int kPresetResolutionCount = 38;

// The preset ids in display order.
const uint8_t* PresetDisplayOrder(size_t* count);

// True when the configuration block's resolution masks enable the preset id: ids 0..31
// by bit n of +124, ids 32..37 by bits 0..5 of +520.
bool PresetEnabled(const DevicePropertyConfig& config, int id);

// Fills the entry of preset `id` for the sensor code, centred on the block's maximum
// sensor size; false for an id outside 0..37 (entry untouched).
bool FillPresetEntry(int id, const DevicePropertyConfig& config, SensorTypeCode code,
                     ResolutionEntry* entry);

// Fills cap's preset list with the enabled presets in display order, consecutively,
// at most as many as the list holds.
void BuildResolutionTable(CameraCapability* cap, const DevicePropertyConfig* config,
                          SensorTypeCode code);
