/*
 * Turns register requests into big-endian payload bytes and reads READMEM and WRITEREG payloads
 * back into host-order values. READREG holds one address, WRITEREG holds address/value words in
 * sequence, and READMEM holds an address, two zero bytes and a count.
 */
#include "camera/gige/gvcp_register_access.h"

#include "camera/gige/big_endian.h"

namespace gige {

std::vector<uint8_t> BuildReadRegPayload(uint32_t address) {
  std::vector<uint8_t> p(4);
  PutBe32(p.data(), address);
  return p;
}

std::vector<uint8_t> BuildWriteRegPayload(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> p(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) PutBe32(p.data() + 4 * i, words[i]);
  return p;
}

std::vector<uint8_t> BuildReadMemPayload(uint32_t address, uint16_t count) {
  std::vector<uint8_t> p(8, 0);
  PutBe32(p.data(), address);
  // Bytes 4 and 5 stay 0 from construction, and the count goes at offset 6.
  PutBe16(p.data() + 6, count);
  return p;
}

bool ParseReadMemPayload(const uint8_t* data, size_t length, ReadMemRequest* out) {
  if (data == nullptr || length < kReadMemPayloadBytes) return false;
  out->address = GetBe32(data);
  out->count = GetBe16(data + 6);
  return true;
}

bool ParseWriteRegPayload(const uint8_t* data, size_t length, std::vector<uint32_t>* words) {
  // A multiple of 8 gives every address its value: 16 bytes yield 4 words, two pairs, while 12
  // bytes are refused.
  if (data == nullptr || length == 0 || length % 8 != 0) return false;
  words->clear();
  for (size_t i = 0; i < length; i += 4) words->push_back(GetBe32(data + i));
  return true;
}

}  // namespace gige
