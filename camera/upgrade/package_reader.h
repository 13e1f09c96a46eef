#pragma once
// Reads an upgrade package file strictly in order: header, compatibility table,
// then the elements. Everything in the file is untrusted: every count and length is
// checked against the bytes the file still holds before it is used.
//
//   UpgradePackageReader reader;
//   UpgradePackageHeader header;
//   if (reader.OpenPackage(path, &header) != 0) ...
//   std::vector<CompatibilityEntry> table;
//   reader.ReadCompatibilityTable(header, &table);
//   UpgradeElementHeader element;
//   std::vector<uint8_t> payload;
//   while (reader.ReadElement(&element, &payload) == kElementRead) ...
#include <cstdint>
#include <cstdio>
#include <vector>

#include "camera/upgrade/upgrade_package.h"

// Results of ReadElement and ReadElementHeader besides -1.
constexpr int kElementRead = 1;
constexpr int kPackageEnd = 0;

class UpgradePackageReader {
 public:
  UpgradePackageReader() = default;
  ~UpgradePackageReader();
  UpgradePackageReader(const UpgradePackageReader&) = delete;
  UpgradePackageReader& operator=(const UpgradePackageReader&) = delete;

  // Opens the file ("rb") and reads its header: 0; -1 the file cannot be opened;
  // -2 the 20-byte header cannot be read; -3 wrong magic.
  int OpenPackage(const char* file, UpgradePackageHeader* header);
  // The same on a stream that is already open; the reader takes it over and closes it.
  int OpenPackageStream(std::FILE* stream, UpgradePackageHeader* header);
  void Close();

  // Reads the header's N compatibility entries from offset 20: 0 or -1 (the file
  // holds fewer than N entries). Leaves the reader at the first element.
  int ReadCompatibilityTable(const UpgradePackageHeader& header, std::vector<CompatibilityEntry>* list);

  // The next element: kElementRead with its header and unscrambled payload;
  // kPackageEnd when the file ends where an element would start; -1 with a trace
  // for a short header, a wrong magic or a payload longer than the file's rest.
  int ReadElement(UpgradeElementHeader* header, std::vector<uint8_t>* payload);
  // The two halves of ReadElement, for callers that decide about a payload from its
  // header before reading it. ReadElementPayload and SkipElementPayload give 0 or -1.
  int ReadElementHeader(UpgradeElementHeader* header);
  int ReadElementPayload(const UpgradeElementHeader& header, std::vector<uint8_t>* payload);
  int SkipElementPayload(const UpgradeElementHeader& header);

  // Bytes between the read position and the end of the file.
  uint64_t BytesLeft() const { return mSize - mPosition; }

 private:
  int ReadHeader(UpgradePackageHeader* header);
  bool ReadBytes(void* out, size_t length);

  std::FILE* mFile = nullptr;
  uint64_t mSize = 0;
  uint64_t mPosition = 0;
};
