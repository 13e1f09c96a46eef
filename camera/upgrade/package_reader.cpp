/*
 * Reads a package strictly forward, keeping its own count of the read position next to the file
 * size. Every read or skip is first checked against BytesLeft, so the position never passes the
 * end the size records. The header has to be read first by OpenPackage or OpenPackageStream.
 * ReadCompatibilityTable then reads the table, and the element calls continue from where it stops.
 */
#include "camera/upgrade/package_reader.h"

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/debugout/debug_trace.h"
#include "platform/file/regular_file.h"

UpgradePackageReader::~UpgradePackageReader() { Close(); }

// Resets size and position with the file, so BytesLeft is 0 on a closed reader.
void UpgradePackageReader::Close() {
  if (mFile != nullptr) std::fclose(mFile);
  mFile = nullptr;
  mSize = 0;
  mPosition = 0;
}

int UpgradePackageReader::OpenPackage(const char* file, UpgradePackageHeader* header) {
  Close();
  if (file == nullptr) return -1;
  // A folder or a device is no package, and a named pipe would block the open.
  int why = 0;
  std::FILE* stream = qz::file::OpenRegularFileStream(file, &why);
  if (stream == nullptr) {
    DebugTraceA("upgrade package \"%s\" %s\n", file, qz::file::RefusalText(why).c_str());
    return -1;
  }
  return OpenPackageStream(stream, header);
}

int UpgradePackageReader::OpenPackageStream(std::FILE* stream, UpgradePackageHeader* header) {
  Close();
  if (stream == nullptr) return -1;
  // The stream is owned from here on, even when a seek below fails; Close or the destructor
  // releases it.
  mFile = stream;
  // The size bounds every count and length the file claims.
  if (fseeko(mFile, 0, SEEK_END) != 0) return -1;
  const off_t size = ftello(mFile);
  if (size < 0 || fseeko(mFile, 0, SEEK_SET) != 0) return -1;
  mSize = static_cast<uint64_t>(size);
  mPosition = 0;
  return ReadHeader(header);
}

int UpgradePackageReader::ReadHeader(UpgradePackageHeader* header) {
  uint8_t bytes[kUpgradePackageHeaderBytes];
  if (!ReadBytes(bytes, sizeof(bytes))) return -2;
  // The decoded header is handed back even when its magic is wrong, so a caller can see what the
  // file held.
  const UpgradePackageHeader h = DecodePackageHeader(bytes);
  if (header != nullptr) *header = h;
  return h.mMagic == kUpgradePackageMagic ? 0 : -3;
}

bool UpgradePackageReader::ReadBytes(void* out, size_t length) {
  // Refuses any length past the recorded end, so a short file fails here rather than in fread.
  if (mFile == nullptr || length > BytesLeft()) return false;
  if (length == 0) return true;
  if (std::fread(out, 1, length, mFile) != length) return false;
  mPosition += length;
  return true;
}

int UpgradePackageReader::ReadCompatibilityTable(const UpgradePackageHeader& header,
                                                 std::vector<CompatibilityEntry>* list) {
  if (mFile == nullptr || list == nullptr) return -1;
  list->clear();
  // Always seeks to the table's fixed offset after the header, whatever was read before.
  if (fseeko(mFile, static_cast<off_t>(kUpgradePackageHeaderBytes), SEEK_SET) != 0) return -1;
  mPosition = kUpgradePackageHeaderBytes;
  // Computed in 64 bits, so even the largest 32-bit count times the entry size cannot wrap past
  // the size check.
  const uint64_t tableBytes = uint64_t{header.mCompatibilityCount} * kCompatibilityEntryBytes;
  if (tableBytes > BytesLeft()) return -1;
  list->reserve(header.mCompatibilityCount);
  for (uint32_t i = 0; i < header.mCompatibilityCount; ++i) {
    uint8_t bytes[kCompatibilityEntryBytes];
    if (!ReadBytes(bytes, sizeof(bytes))) return -1;
    list->push_back(DecodeCompatibilityEntry(bytes));
  }
  return 0;
}

int UpgradePackageReader::ReadElementHeader(UpgradeElementHeader* header) {
  if (mFile == nullptr) return -1;
  // No bytes left where an element would start is a clean end. A partial header is an error.
  if (BytesLeft() == 0) return kPackageEnd;
  uint8_t bytes[kUpgradeElementHeaderBytes];
  if (!ReadBytes(bytes, sizeof(bytes))) {
    DebugTraceA("read element header failed.");
    return -1;
  }
  const UpgradeElementHeader h = DecodeElementHeader(bytes);
  if (h.mMagic != kUpgradeElementMagic) {
    DebugTraceA("element magic error.");
    return -1;
  }
  if (header != nullptr) *header = h;
  return kElementRead;
}

int UpgradePackageReader::ReadElementPayload(const UpgradeElementHeader& header, std::vector<uint8_t>* payload) {
  if (payload == nullptr) return -1;
  payload->clear();
  // Checked before the allocation: a length the file cannot hold is a bad file.
  if (header.mLength > BytesLeft()) {
    DebugTraceA("read upgrade element file failed.");
    return -1;
  }
  payload->resize(header.mLength);
  if (!ReadBytes(payload->data(), payload->size())) {
    payload->clear();
    DebugTraceA("read upgrade element file failed.");
    return -1;
  }
  // Unscrambled in place with the element header's keys, and only after every byte has been read.
  ScramblePayload(payload->data(), payload->size(), header.mKeys);
  return 0;
}

int UpgradePackageReader::SkipElementPayload(const UpgradeElementHeader& header) {
  if (mFile == nullptr || header.mLength > BytesLeft()) {
    DebugTraceA("read upgrade element file failed.");
    return -1;
  }
  // Skipping moves the position only after the seek succeeds, keeping it equal to the stream's
  // offset.
  if (fseeko(mFile, static_cast<off_t>(header.mLength), SEEK_CUR) != 0) return -1;
  mPosition += header.mLength;
  return 0;
}

int UpgradePackageReader::ReadElement(UpgradeElementHeader* header, std::vector<uint8_t>* payload) {
  UpgradeElementHeader h{};
  // The caller's header is written only when the payload has also been read, so a failed element
  // leaves it unchanged.
  const int status = ReadElementHeader(&h);
  if (status != kElementRead) return status;
  if (ReadElementPayload(h, payload) != 0) return -1;
  if (header != nullptr) *header = h;
  return kElementRead;
}
