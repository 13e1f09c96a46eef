/*
 * Encodes and decodes the 8-byte GVCP headers with big-endian helpers. A command header begins
 * with the 0x42 key byte; an acknowledge header begins with its status word and has no key.
 * Readers reject input shorter than 8 bytes. The GVCP port comes from an environment setting,
 * falling back to 13956.
 */
#include "camera/gige/gvcp_header.h"

#include <cstdlib>

#include "camera/gige/big_endian.h"

namespace gige {

void WriteCommandHeader(uint8_t* out, const GvcpCommandHeader& h) {
  out[0] = kGvcpKey;
  out[1] = h.flags;
  PutBe16(out + 2, h.command);
  PutBe16(out + 4, h.length);
  PutBe16(out + 6, h.requestId);
}

bool ReadCommandHeader(const uint8_t* data, size_t length, GvcpCommandHeader* h) {
  if (data == nullptr || length < kGvcpHeaderBytes || data[0] != kGvcpKey) return false;
  h->flags = data[1];
  h->command = GetBe16(data + 2);
  h->length = GetBe16(data + 4);
  h->requestId = GetBe16(data + 6);
  return true;
}

void WriteAckHeader(uint8_t* out, const GvcpAckHeader& h) {
  PutBe16(out, h.status);
  PutBe16(out + 2, h.answer);
  PutBe16(out + 4, h.length);
  PutBe16(out + 6, h.ackId);
}

bool ReadAckHeader(const uint8_t* data, size_t length, GvcpAckHeader* h) {
  if (data == nullptr || length < kGvcpHeaderBytes) return false;
  h->status = GetBe16(data);
  h->answer = GetBe16(data + 2);
  h->length = GetBe16(data + 4);
  h->ackId = GetBe16(data + 6);
  return true;
}

uint16_t GvcpPortFromSetting(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultGvcpPort;
  char* end = nullptr;
  const long port = std::strtol(value, &end, 10);
  // The whole text must be a number in 1..65535. "13956x", "0" and "70000" all give 13956, while
  // leading blanks are skipped by strtol.
  if (*end != '\0' || port < 1 || port > 65535) return kDefaultGvcpPort;
  return static_cast<uint16_t>(port);
}

// The environment is read again on each call, so a changed setting takes effect at the next
// lookup.
uint16_t GvcpPort() { return GvcpPortFromSetting(std::getenv(kGvcpPortSetting)); }

}  // namespace gige
