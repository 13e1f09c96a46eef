#pragma once
// Settings the GigE open reads: whether an unreachable camera may have its address
// repaired (INI file), and the heartbeat time-out (environment).
#include <cstddef>
#include <cstdint>

namespace gige {

constexpr const char* kOpenSettingsFile = "./QZConfig.ini";
constexpr const char* kOpenSettingsSection = "Parameter";
constexpr const char* kShowIpDialogKey = "ShowIpDialog";
constexpr const char* kHeartbeatSetting = "QZCAM_GIGE_DEBUG_HEARTBEAT";
constexpr uint32_t kDefaultHeartbeatMs = 5000;
// Largest settings file read: a few lines of settings are far below it.
constexpr size_t kIniFileLimit = 1u << 20;

// An integer value of an INI file ("[section]" lines, "key=value" lines, ';' or '#'
// comments; names compared without regard to case): the leading decimal number of the
// value, else `fallback` when the file, section, key or number is missing. Only a
// regular file of at most kIniFileLimit bytes is read; another one (a pipe, a
// device, a folder, a larger file) is refused at once and the user told once.
int ReadIniInt(const char* path, const char* section, const char* key, int fallback);

// The heartbeat time-out for a setting value: 5000 for none, an empty value or one
// without a number; 0 stays 0; 1..4999 become 5000; larger values and negative ones
// (taken as unsigned) as they are.
uint32_t HeartbeatTimeoutFromSetting(const char* value);

}  // namespace gige
