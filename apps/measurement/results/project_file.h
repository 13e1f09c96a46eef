#pragma once
// Measuring project files (".mea"): the picture, the unit of length, the zoom and
// every pen's measure record in one archive stream:
//   "QuantoraProject", "v1.0"            archive strings
//   uint32 N, N bytes                     the picture as a complete BMP file
//   CUnit                                 name, pixel count, length, unit, pixels per unit
//   int32 zoom                            percent of area, 1 to 800
//   int32 C, C pen records                544-byte record, its result lines (272 bytes
//                                         each), its points (16 bytes each)
// Files are untrusted: the reader checks every length and count against the bytes
// left before it takes them, and takes nothing from a file it refuses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/measurement/results/owned_measure_out.h"
#include "apps/measurement/results/picture.h"
#include "apps/measurement/unit.h"

namespace quantora {

inline constexpr char kProjectSignature[] = "QuantoraProject";
inline constexpr char kProjectVersion[] = "v1.0";
constexpr int32_t kProjectMinZoom = 1;
constexpr int32_t kProjectMaxZoom = 800;
// Result lines a pen reports at most.
constexpr int32_t kMaxResultLines = 17;
// A project file is read whole into memory; larger files are refused.
constexpr uint64_t kMaxProjectFileBytes = uint64_t{2} << 30;

// The file's bytes; false, with out untouched, when something cannot be stored
// as a file the reader takes back (empty picture, zoom outside 1..800, a unit
// that is not finite and positive, a record with more than 17 result lines, too
// many points, a missing array or an unterminated text).
bool EncodeProject(const Picture& picture, const CUnit& unit, int32_t zoom, const tMeasureOut* records,
                   int32_t count, std::vector<uint8_t>* out);

// Reads a project from bytes. Every output is written only on success.
bool DecodeProject(const uint8_t* data, size_t size, Picture* picture, CUnit* unit, int32_t* zoom,
                   std::vector<OwnedMeasureOut>* records);

// Writes the project beside path and renames it over path once it is complete,
// so a failed save leaves an existing project as it was.
bool SaveProjectFile(const std::string& path, const Picture& picture, const CUnit& unit, int32_t zoom,
                     const tMeasureOut* records, int32_t count);

bool LoadProjectFile(const std::string& path, Picture* picture, CUnit* unit, int32_t* zoom,
                     std::vector<OwnedMeasureOut>* records);

// Only the picture of a project (the file browser's preview).
bool LoadProjectImage(const std::string& path, Picture* picture);

}  // namespace quantora
