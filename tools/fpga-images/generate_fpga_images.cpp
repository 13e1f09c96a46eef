// Writes the source file that embeds the placeholder FPGA designs: one per stored
// image, of the image's inflated size, compressed with zlib. The build runs it; the
// output depends on nothing but this program's inputs, so every build embeds the
// same bytes.
//
// Usage: generate_fpga_images OUTPUT.cpp
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera/usb/fpga_image_table.h"
#include "sim/usb/fpga_placeholder.h"

namespace {

using qz::usb::FpgaImage;
using qz::usb::FpgaImagePurpose;

// Version a placeholder reports once it runs: the newest version that any camera
// selecting the image accepts, so that a loaded camera is not loaded again; 0x0100
// (accepted nowhere) for first stages and images no camera has a version for.
std::vector<uint16_t> DesignVersions() {
  std::vector<uint16_t> versions(qz::usb::kFpgaImageCount, 0);
  const FpgaImagePurpose purposes[] = {FpgaImagePurpose::kConfigPort, FpgaImagePurpose::kConfigFlash,
                                       FpgaImagePurpose::kCommandPort};
  for (FpgaImagePurpose purpose : purposes) {
    for (DeviceModelCode model = 1; model <= 400; ++model) {
      const bool configPort = qz::usb::FpgaLoadPathFor(model) == qz::usb::FpgaLoadPath::kConfigPort;
      if (configPort != (purpose != FpgaImagePurpose::kCommandPort)) continue;
      for (SensorTypeCode sensor = 0; sensor <= 127; ++sensor) {
        const qz::usb::FpgaImageInfo* image = qz::usb::SelectFpgaImage(purpose, model, sensor);
        if (image == nullptr) continue;
        uint16_t& v = versions[static_cast<size_t>(image->id)];
        const uint16_t accepted = qz::usb::NewestAcceptedFpgaVersion(model, sensor);
        if (accepted > v) v = accepted;
      }
    }
  }
  versions[static_cast<size_t>(FpgaImage::kModel7FirstStage)] = 0;  // the flash stage follows
  for (uint16_t& v : versions) {
    if (v == 0) v = 0x0100;
  }
  return versions;
}

bool Compress(const std::vector<uint8_t>& raw, std::vector<uint8_t>* out) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  out->resize(size);
  if (compress2(out->data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) !=
      Z_OK) {
    return false;
  }
  out->resize(size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  const std::string temporary = output + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  std::fprintf(f,
               "// Generated at build time by tools/fpga-images: the placeholder FPGA designs,\n"
               "// zlib-compressed. Do not edit.\n"
               "#include \"camera/usb/fpga_embedded_images.h\"\n\n"
               "namespace qz::usb {\nnamespace {\n\n");
  const std::vector<uint16_t> versions = DesignVersions();
  size_t index = 0;
  for (const qz::usb::FpgaImageInfo& info : qz::usb::FpgaImages()) {
    const std::vector<uint8_t> raw =
        qzsim::MakePlaceholderImage(info.key, versions[index], info.inflatedBytes);
    std::vector<uint8_t> packed;
    if (raw.size() != info.inflatedBytes || !Compress(raw, &packed)) {
      std::fprintf(stderr, "cannot build the placeholder image %s\n", info.key);
      std::fclose(f);
      std::remove(temporary.c_str());
      return 1;
    }
    std::fprintf(f, "// %s: %u bytes inflated, version 0x%04X\nconst unsigned char kImage%zu[] = {",
                 info.key, info.inflatedBytes, versions[index], index);
    for (size_t i = 0; i < packed.size(); ++i) {
      std::fprintf(f, "%s%u,", i % 24 == 0 ? "\n" : "", packed[i]);
    }
    std::fprintf(f, "\n};\n\n");
    ++index;
  }
  std::fprintf(f, "const EmbeddedFpgaImage kEmbedded[] = {\n");
  for (size_t i = 0; i < index; ++i) std::fprintf(f, "    {kImage%zu, sizeof(kImage%zu)},\n", i, i);
  std::fprintf(f,
               "};\nstatic_assert(sizeof(kEmbedded) / sizeof(kEmbedded[0]) == kFpgaImageCount);\n\n"
               "}  // namespace\n\n"
               "EmbeddedFpgaImage EmbeddedFpgaImageData(FpgaImage image) {\n"
               "  const size_t i = static_cast<size_t>(image);\n"
               "  return i < kFpgaImageCount ? kEmbedded[i] : EmbeddedFpgaImage{};\n"
               "}\n\n"
               "}  // namespace qz::usb\n");
  if (std::fclose(f) != 0 || std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::perror(output.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
