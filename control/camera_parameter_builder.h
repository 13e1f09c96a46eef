#pragma once
// CameraParameterBuilder: names, writes and reads the camera parameter files. One
// file per camera and parameter group ("_A" to "_D"), and the "_SAVE" file that a
// camera loads when it opens: the 1216-byte parameter block followed by the image
// processing's three 4096-entry lookup tables (R, G, B), all little-endian. The
// reader also takes the two earlier versions of the block and the older unversioned
// layout.
//
// Files are untrusted: every read is checked against what the file holds, and
// nothing reaches the caller's block or tables unless the whole read succeeded (a
// table only when it is complete). Writes go to a temporary file in the same folder
// that replaces the old file only once it is complete on disk, so a failed write
// leaves the old file as it was.
#include <cstdint>
#include <string>

#include "camera/device_records.h"
#include "control/camera_parameter_block.h"

constexpr int32_t kParameterFileVersion = 4;
constexpr int32_t kParameterTableEntries = 4096;
constexpr int32_t kSaveParameterGroup = 255;  // the "_SAVE" file
// Keys made from a camera's names are cut to this many bytes.
constexpr size_t kParameterFileKeyMax = 64;

class CameraParameterBuilder {
 public:
  virtual ~CameraParameterBuilder() = default;

  // folder + "/" + key + "_Cfg" + suffix + ".bin": key by keyMode (1 friendly name,
  // 2 serial number, else model name) made safe for a file name (no "/", "\",
  // control characters or leading dot; at most kParameterFileKeyMax bytes); suffix
  // by group (1 "_B", 2 "_C", 3 "_D", 255 "_SAVE", else "_A").
  std::string MakeParameterFileName(const std::string& folder, int32_t keyMode, int32_t group,
                                    const DeviceInfo& info) const;

  // Stamps the block with the magic and version 4 (in memory too) and writes it with
  // the tables that are given (null: not written). 0, or -1 (trace "CreateCfgFile
  // err:%s") when the file cannot be written completely; the old file then stays.
  int WriteParameterFile(const std::string& path, CameraParameterBlock* block, const uint16_t* table1,
                         const uint16_t* table2, const uint16_t* table3) const;

  // 0 with the block (defaults for what the file's version does not hold) and each
  // complete table; -23 (trace "GetCfgFile err:%s") when the file cannot be opened;
  // -1 for a damaged file or a null block. On failure nothing is changed.
  // *why, when given, says in the interface language why a file that exists was
  // refused ("it could not be read", "unknown version 9", ...); empty otherwise.
  int ReadParameterFile(const std::string& path, CameraParameterBlock* block, uint16_t* table1, uint16_t* table2,
                        uint16_t* table3, std::string* why = nullptr) const;

  // The file of a group: -1 (write) / -23 (read) without a configuration folder.
  int SaveParameterGroup(const std::string& folder, CameraParameterBlock* block, int32_t keyMode, int32_t group,
                         const DeviceInfo& info, const uint16_t* table1, const uint16_t* table2,
                         const uint16_t* table3) const;
  int LoadParameterGroup(int32_t keyMode, int32_t group, const DeviceInfo& info, const std::string& folder,
                         CameraParameterBlock* block, uint16_t* table1, uint16_t* table2, uint16_t* table3,
                         std::string* why = nullptr) const;

  int SetDefaultParameters(CameraParameterBlock* block) const;
};

// Test hook: the file writer's write call (null restores the real one). Lets a test
// make a write fail part-way, as a full disk does.
using ParameterFileWriteFn = long (*)(int fd, const void* data, unsigned long bytes);
void SetParameterFileWriteHook(ParameterFileWriteFn hook);
