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
#include "platform/strings/string_table.h"

namespace qz::usb {
namespace {

constexpr uint32_t IDS_NOTICE_FPGA_IMAGE_REFUSED = 61720;
constexpr uint32_t IDS_NOTICE_FPGA_IMAGE_EMPTY = 61721;
constexpr uint32_t IDS_NOTICE_FPGA_IMAGE_NOT_INFLATING = 61722;

// %1 the file, %2 why (one of the reasons below or a file's refusal).
constexpr qz::strings::StringEntry kNoticeStrings[] = {
    {IDS_NOTICE_FPGA_IMAGE_REFUSED, "The FPGA image file %1 %2; a camera that needs it cannot be opened.",
     "FPGA 映像文件 %1 %2；需要它的相机无法打开。"},
    {IDS_NOTICE_FPGA_IMAGE_EMPTY, "is empty", "是空文件"},
    {IDS_NOTICE_FPGA_IMAGE_NOT_INFLATING, "does not inflate to an FPGA image of at most 1 MiB",
     "无法解压为不超过 1 MiB 的 FPGA 映像"},
};
QZ_REGISTER_STRINGS(kNoticeStrings);

// Why an image file was refused: a reason of ReadRegularFile (an errno value or
// one of its own negative ones), or one of these, apart from both.
constexpr int kEmptyImage = -100;
constexpr int kImageNotInflating = -101;

// The trace keeps English words; the user reads the interface language.
void TellRefused(const std::string& path, int why) {
  std::string trace, told;
  if (why == kEmptyImage || why == kImageNotInflating) {
    const uint32_t id = why == kEmptyImage ? IDS_NOTICE_FPGA_IMAGE_EMPTY : IDS_NOTICE_FPGA_IMAGE_NOT_INFLATING;
    trace = qz::strings::LoadString(id, qz::strings::Language::English);
    told = qz::strings::LoadString(id);
  } else {
    trace = qz::file::RefusalText(why);
    told = qz::notice::FileRefusalText(why);
  }
  DebugTraceA("FPGA image %s %s\n", path.c_str(), trace.c_str());
  qz::notice::TellUser(
      qz::strings::FormatString(qz::strings::LoadString(IDS_NOTICE_FPGA_IMAGE_REFUSED), {path, told}));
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
  TellRefused(path, why == 0 ? kEmptyImage : why);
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
      TellRefused(source, kImageNotInflating);
    }
    out->clear();
    out->shrink_to_fit();
    return CAMERA_STATUS_NO_FPGA_IMAGE;
  }
  out->resize(size);
  return CAMERA_STATUS_SUCCESS;
}

}  // namespace qz::usb
