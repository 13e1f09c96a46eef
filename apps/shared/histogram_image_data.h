#pragma once
// ImageData: one job of the histogram worker, shared between the histogram
// window's pool, the worker's queue and the worker.
//
// A still picture (type 1) is an implicitly shared copy of the picture, which
// no one writes through: the user-interface thread may keep drawing or even
// changing its own picture (a change detaches it) while the worker reads these
// pixels, so the worker never touches a device context or a bitmap in use. A
// frame (type 2) owns its byte buffer, width x height x 3 bytes in the order
// blue, green, red.
#include <QImage>

#include <cstdint>
#include <vector>

namespace qz::app {

enum ImageDataType : int32_t {
  kImageDataEmpty = 0,    // a pool job that never held a frame
  kImageDataPicture = 1,  // still picture
  kImageDataFrame = 2,    // BGR frame copy
  kImageDataStop = -1,    // ends the worker
};

struct ImageData {
  int32_t mType = kImageDataEmpty;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mSize = 0;            // bytes of mData (type 2: width x height x 3)
  std::vector<uint8_t> mData;   // type 2: the frame's bytes
  QImage mPicture;              // type 1: the picture, 32 bits per pixel
};

}  // namespace qz::app
