#pragma once
// Software down-scaling of an 8-bit Bayer (or grey) frame that keeps the Bayer
// pattern: the frame is read as 2 x 2 cells, and each of the four cell positions of
// a target cell is interpolated from the same position of the neighbouring source
// cells, with 12-bit fixed-point weights. The products are summed in 64 bits (four
// 12-bit weights on an 8-bit sample need 32 bits and more). The column tables are
// kept from frame to frame, so a frame allocates nothing once they are large enough.
#include <cstddef>
#include <cstdint>
#include <vector>

class BayerDownscaler {
 public:
  // Scales src (width x height bytes, rows packed) into dst (targetWidth x
  // targetHeight bytes). False, with nothing written, unless every size is at least
  // 2 and both target sizes are even.
  bool Run(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t targetWidth,
           int32_t targetHeight);

 private:
  std::vector<int32_t> mColumn;  // source cell column per target cell column
  std::vector<int32_t> mWeight;  // its weight (0..4096); the next column gets 4096 - weight
};
