#pragma once
// Where the loader gets an FPGA image from: the image built into the program, or a
// replacement file "<key>.zlib" (a zlib stream, like the built-in images) in the
// folder that the setting QZCAM_FPGA_IMAGE_DIR names. The folder must be given as an
// absolute path, so that images are never picked up from the current directory.
#include <cstdint>
#include <string>
#include <vector>

#include "camera/usb/fpga_image_table.h"

namespace qz::usb {

inline constexpr const char* kFpgaImageDirSetting = "QZCAM_FPGA_IMAGE_DIR";
// Output limit of inflating one image.
inline constexpr uint32_t kFpgaInflateLimit = 1u << 20;
// Largest replacement file read; a zlib stream of a design within the inflate limit
// is never near it.
inline constexpr uint32_t kFpgaImageFileLimit = 2u << 20;

// The folder of replacement images a setting value names: empty for no value or an
// empty one. Returns false for a value that is not an absolute path or that has a
// ".." component.
bool FpgaImageFolderFromSetting(const char* value, std::string* folder);

// The compressed form of an image: the replacement file when the folder of the
// setting holds one, else the built-in image. 0, or -59 when there is no image, the
// setting is invalid, or a replacement file cannot be read, is not a regular file,
// is empty or too large (the user is told once which file). *source, when given,
// names the replacement file read (empty for the built-in image).
int ReadCompressedFpgaImage(const FpgaImageInfo& image, std::vector<uint8_t>* out, std::string* source = nullptr);

// Inflates an image with zlib's uncompress and the 1 MiB output limit. 0, or -59
// when the image cannot be read or does not inflate within the limit (a
// replacement file that does not is named to the user).
int InflateFpgaImage(const FpgaImageInfo& image, std::vector<uint8_t>* out);

}  // namespace qz::usb
