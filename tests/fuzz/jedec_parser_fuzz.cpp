// Fuzzes the JEDEC fuse-file parser: every page it reports must lie inside its
// buffers (the sums below read each reported byte).
#include <cstdint>
#include <cstdlib>

#include "camera/upgrade/lattice_bin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CLatticeBin bin(reinterpret_cast<const char*>(data), size);
  if (bin.ParseJedec() != 0) return 0;
  if (bin.ConfigBytes() > kMachXO2ConfigBufferBytes || bin.UfmBytes() > kMachXO2UfmBufferBytes) std::abort();
  if ((bin.ConfigBytes() != 0) != (bin.ConfigData() != nullptr)) std::abort();
  if ((bin.UfmBytes() != 0) != (bin.UfmData() != nullptr)) std::abort();
  volatile unsigned sum = 0;
  for (uint32_t i = 0; i < bin.ConfigBytes(); ++i) sum = sum + bin.ConfigData()[i];
  for (uint32_t i = 0; i < bin.UfmBytes(); ++i) sum = sum + bin.UfmData()[i];
  for (uint32_t i = 0; i < kMachXO2FeatureRowBytes; ++i) sum = sum + bin.FeatureRow()[i];
  for (uint32_t i = 0; i < kMachXO2FeatureBitsBytes; ++i) sum = sum + bin.FeatureBits()[i];
  (void)sum;
  return 0;
}
