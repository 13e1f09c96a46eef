#pragma once
// READREG, WRITEREG and READMEM payloads and replies.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gige {

constexpr size_t kReadRegPayloadBytes = 4;
constexpr size_t kReadRegReplyBytes = 4;
constexpr size_t kReadMemPayloadBytes = 8;
constexpr size_t kReadMemEchoBytes = 4;  // address echoed before the data
constexpr size_t kWriteRegAckBytes = 4;  // reserved word and index of the last pair written
// Pairs one WRITEREG can carry within the 1016-byte payload.
constexpr size_t kMaxWriteRegPairs = 127;

// READREG of one register: the 4-byte address.
std::vector<uint8_t> BuildReadRegPayload(uint32_t address);
// WRITEREG: words are address, value, address, value, ... each stored big-endian.
std::vector<uint8_t> BuildWriteRegPayload(const std::vector<uint32_t>& words);
// READMEM: address, 2 bytes 0, count.
std::vector<uint8_t> BuildReadMemPayload(uint32_t address, uint16_t count);

struct ReadMemRequest {
  uint32_t address;
  uint16_t count;
};
bool ParseReadMemPayload(const uint8_t* data, size_t length, ReadMemRequest* out);
// The {address, value} pairs of a WRITEREG payload; false when the length is not a
// positive multiple of 8.
bool ParseWriteRegPayload(const uint8_t* data, size_t length, std::vector<uint32_t>* words);

}  // namespace gige
