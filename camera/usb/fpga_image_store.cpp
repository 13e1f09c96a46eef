#include "camera/usb/fpga_image_store.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "camera/status_codes.h"
#include "camera/usb/fpga_embedded_images.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/user_notice.h"
#include "platform/file/regular_file.h"

namespace qz::usb {
namespace {

void TellRefused(const std::string& path, const std::string& why) {
  DebugTraceA("FPGA image %s %s\n", path.c_str(), why.c_str());
  qz::notice::TellUser("The FPGA image file " + path + " " + why + "; a camera that needs it cannot be opened.");
}

enum class FileRead { kRead, kAbsent, kFailed };

// Reads a whole regular file of at most kFpgaImageFileLimit bytes. Anything else in
// the image's name (a named pipe, a device, a folder, an empty or larger file) is
// refused at once, and the user told which file and why.
FileRead ReadImageFile(const std::string& path, std::vector<uint8_t>* out) {
  int why = 0;
  if (qz::file::ReadRegularFile(path, kFpgaImageFileLimit, out, &why) && !out->empty()) return FileRead::kRead;
  out->clear();
  if (why == ENOENT) return FileRead::kAbsent;
  TellRefused(path, why == 0 ? "is empty" : qz::file::RefusalText(why));
  return FileRead::kFailed;
}

}  // namespace

bool FpgaImageFolderFromSetting(const char* value, std::string* folder) {
  folder->clear();
  if (value == nullptr || value[0] == '\0') return true;
  const std::string_view path(value);
  if (path.front() != '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  folder->assign(path);
  return true;
}

int ReadCompressedFpgaImage(const FpgaImageInfo& image, std::vector<uint8_t>* out, std::string* source) {
  out->clear();
  if (source != nullptr) source->clear();
  std::string folder;
  if (!FpgaImageFolderFromSetting(std::getenv(kFpgaImageDirSetting), &folder)) {
    DebugTraceA("%s must be an absolute folder path\n", kFpgaImageDirSetting);
    return CAMERA_STATUS_NO_FPGA_IMAGE;
  }
  if (!folder.empty()) {
    // The key comes from the image table and is checked all the same: a file name
    // without separators or dots cannot leave the folder.
    if (!ValidFpgaImageKey(image.key)) return CAMERA_STATUS_NO_FPGA_IMAGE;
    const std::string path = folder + "/" + image.key + ".zlib";
    switch (ReadImageFile(path, out)) {
      case FileRead::kRead:
        if (source != nullptr) *source = path;
        return CAMERA_STATUS_SUCCESS;
      case FileRead::kFailed:
        return CAMERA_STATUS_NO_FPGA_IMAGE;
      case FileRead::kAbsent:
        break;  // the built-in image stays
    }
  }
  const EmbeddedFpgaImage embedded = EmbeddedFpgaImageData(image.id);
  if (embedded.data == nullptr || embedded.size == 0) return CAMERA_STATUS_NO_FPGA_IMAGE;
  out->assign(embedded.data, embedded.data + embedded.size);
  return CAMERA_STATUS_SUCCESS;
}

int InflateFpgaImage(const FpgaImageInfo& image, std::vector<uint8_t>* out) {
  out->clear();
  std::vector<uint8_t> packed;
  std::string source;
  int status = ReadCompressedFpgaImage(image, &packed, &source);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  out->resize(kFpgaInflateLimit);
  uLongf size = kFpgaInflateLimit;
  if (uncompress(out->data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      size == 0) {
    if (source.empty()) {
      DebugTraceA("FPGA image %s does not inflate\n", image.key);
    } else {
      TellRefused(source, "does not inflate to an FPGA image of at most 1 MiB");
    }
    out->clear();
    out->shrink_to_fit();
    return CAMERA_STATUS_NO_FPGA_IMAGE;
  }
  out->resize(size);
  return CAMERA_STATUS_SUCCESS;
}

}  // namespace qz::usb
