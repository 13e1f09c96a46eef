#pragma once
// Builds upgrade package files for tests, in the file format written out byte by
// byte (little-endian words), with knobs for every field a bad file can get wrong.
//
//   qzt::PackageBuilder p(0x1301);
//   p.Compatible(17, 0xAA22000A).Element(1, firmware).Element(2, image);
//   qzt::TempFile file(p.Bytes());
//   camera->UpgradeFirmware(file.Path(), ...);
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixtures/scoped_temp_dir.h"

namespace qzt {

inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Scrambles like the format does: word i XOR key[i % 4], the tail unchanged.
inline std::vector<uint8_t> Scrambled(std::vector<uint8_t> payload, const uint32_t keys[4]) {
  for (size_t i = 0; i + 4 <= payload.size(); i += 4) {
    const uint32_t k = keys[(i / 4) % 4];
    for (int b = 0; b < 4; ++b) payload[i + b] ^= static_cast<uint8_t>(k >> (8 * b));
  }
  return payload;
}

// Deterministic bytes that differ from position to position and from seed to seed.
inline std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<uint8_t>(x);
  }
  return out;
}

struct PackageElementSpec {
  uint32_t type = 1;
  std::vector<uint8_t> payload;  // plain
  uint32_t keys[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  uint32_t magic = 0xBB7863DD;
  std::optional<uint32_t> length;  // the header's length when it lies
};

class PackageBuilder {
 public:
  explicit PackageBuilder(uint32_t cameraType) : cameraType_(cameraType) {}

  PackageBuilder& Compatible(uint32_t sensor, uint32_t board) {
    compat_.push_back({sensor, board});
    return *this;
  }
  PackageBuilder& Element(uint32_t type, std::vector<uint8_t> payload) {
    PackageElementSpec e;
    e.type = type;
    e.payload = std::move(payload);
    elements_.push_back(std::move(e));
    return *this;
  }
  PackageBuilder& Element(PackageElementSpec e) {
    elements_.push_back(std::move(e));
    return *this;
  }
  PackageBuilder& Magic(uint32_t m) { magic_ = m; return *this; }
  PackageBuilder& Total(uint32_t t) { total_ = t; return *this; }
  PackageBuilder& Count(uint32_t c) { count_ = c; return *this; }
  PackageBuilder& CompatibilityCount(uint32_t c) { compatCount_ = c; return *this; }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    uint32_t total = 0;
    for (const auto& e : elements_) total += static_cast<uint32_t>(e.payload.size());
    PutLe32(out, magic_);
    PutLe32(out, cameraType_);
    PutLe32(out, total_.value_or(total));
    PutLe32(out, count_.value_or(static_cast<uint32_t>(elements_.size())));
    PutLe32(out, compatCount_.value_or(static_cast<uint32_t>(compat_.size())));
    for (const auto& [sensor, board] : compat_) {
      PutLe32(out, sensor);
      PutLe32(out, board);
    }
    for (const auto& e : elements_) {
      PutLe32(out, e.magic);
      PutLe32(out, 0);
      PutLe32(out, e.length.value_or(static_cast<uint32_t>(e.payload.size())));
      PutLe32(out, e.type);
      for (uint32_t k : e.keys) PutLe32(out, k);
      const std::vector<uint8_t> s = Scrambled(e.payload, e.keys);
      out.insert(out.end(), s.begin(), s.end());
    }
    return out;
  }

 private:
  uint32_t cameraType_;
  uint32_t magic_ = 0xBB7863D1;
  std::optional<uint32_t> total_;
  std::optional<uint32_t> count_;
  std::optional<uint32_t> compatCount_;
  std::vector<std::pair<uint32_t, uint32_t>> compat_;
  std::vector<PackageElementSpec> elements_;
};

// A file in the temporary folder that goes away with the object.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    std::string name = TempPattern("qz_upgrade");
    const int fd = mkstemp(name.data());
    path_ = name;
    if (fd >= 0) {
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* Path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Progress callbacks seen by an upgrade (the callback is a plain function pointer).
inline std::vector<int>& ProgressSeen() {
  static std::vector<int> seen;
  return seen;
}
inline void RecordProgress(int percent, int user) {
  (void)user;
  ProgressSeen().push_back(percent);
}

}  // namespace qzt
