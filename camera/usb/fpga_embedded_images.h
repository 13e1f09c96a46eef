#pragma once
// The compressed FPGA images built into the program. Their source file is generated
// at build time (tools/fpga-images): placeholder designs of each image's inflated
// size, since the real bitstreams are not ours to ship. A folder named by the
// setting QZCAM_FPGA_IMAGE_DIR can replace them (fpga_image_store.h).
#include <cstddef>
#include <cstdint>

#include "camera/usb/fpga_image_table.h"

namespace qz::usb {

struct EmbeddedFpgaImage {
  const unsigned char* data = nullptr;  // a zlib stream (RFC 1950)
  size_t size = 0;
};

// The stored stream of an image; empty for kNone.
EmbeddedFpgaImage EmbeddedFpgaImageData(FpgaImage image);

}  // namespace qz::usb
