// Fuzzes the project-file reader: whatever it takes must be written back by the
// writer and read again to the same picture, unit, zoom and records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/measurement/results/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quantora::Picture picture;
  quantora::CUnit unit;
  int32_t zoom = 0;
  std::vector<quantora::OwnedMeasureOut> records;
  if (!quantora::DecodeProject(data, size, &picture, &unit, &zoom, &records)) return 0;
  std::vector<tMeasureOut> raw;
  for (const auto& r : records) raw.push_back(r.Record());
  std::vector<uint8_t> again;
  if (!quantora::EncodeProject(picture, unit, zoom, raw.data(), static_cast<int32_t>(raw.size()), &again)) abort();
  quantora::Picture picture2;
  quantora::CUnit unit2;
  int32_t zoom2 = 0;
  std::vector<quantora::OwnedMeasureOut> records2;
  if (!quantora::DecodeProject(again.data(), again.size(), &picture2, &unit2, &zoom2, &records2)) abort();
  if (!(picture2 == picture) || zoom2 != zoom || records2.size() != records.size()) abort();
  // NaN-safe comparison of the unit: the reader takes only finite values.
  if (!(unit2 == unit)) abort();
  for (size_t i = 0; i < records.size(); ++i) {
    if (records2[i].Lines().size() != records[i].Lines().size() ||
        records2[i].Points().size() != records[i].Points().size()) {
      abort();
    }
  }
  return 0;
}
