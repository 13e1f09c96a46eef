#include "camera/usb/fpga_image_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "camera/status_codes.h"
#include "camera/usb/fpga_embedded_images.h"
#include "platform/debugout/debug_trace.h"

namespace qz::usb {
namespace {

enum class FileRead { kRead, kAbsent, kFailed };

// Reads a whole regular file of at most kFpgaImageFileLimit bytes.
FileRead ReadImageFile(const std::string& path, std::vector<uint8_t>* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::kAbsent : FileRead::kFailed;
  struct stat st{};
  FileRead result = FileRead::kFailed;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      st.st_size <= static_cast<off_t>(kFpgaImageFileLimit)) {
    out->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out->size()) {
      const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done == out->size()) result = FileRead::kRead;
  }
  ::close(fd);
  if (result != FileRead::kRead) out->clear();
  return result;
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

int ReadCompressedFpgaImage(const FpgaImageInfo& image, std::vector<uint8_t>* out) {
  out->clear();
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
        return CAMERA_STATUS_SUCCESS;
      case FileRead::kFailed:
        DebugTraceA("FPGA image %s cannot be read\n", path.c_str());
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
  int status = ReadCompressedFpgaImage(image, &packed);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  out->resize(kFpgaInflateLimit);
  uLongf size = kFpgaInflateLimit;
  if (uncompress(out->data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      size == 0) {
    DebugTraceA("FPGA image %s does not inflate\n", image.key);
    out->clear();
    out->shrink_to_fit();
    return CAMERA_STATUS_NO_FPGA_IMAGE;
  }
  out->resize(size);
  return CAMERA_STATUS_SUCCESS;
}

}  // namespace qz::usb
