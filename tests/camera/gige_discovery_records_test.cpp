// The pure parts of GigE discovery: request ids, the command bytes, and the names a
// device gets from an acknowledge.
#include <gtest/gtest.h>

#include "camera/gige/discovery_ack.h"
#include "camera/gige_camera_factory.h"

using namespace gige;

namespace {

TEST(GigeDiscoveryRecords, RequestIdsCountUpAndSkipZero) {
  struct Case {
    uint16_t previous, next;
  };
  for (const Case c : {Case{kDiscoveryRequestIdAtStart, 10001}, Case{0xFFFE, 0xFFFF}, Case{0xFFFF, 1}, Case{1, 2}}) {
    EXPECT_EQ(NextDiscoveryRequestId(c.previous), c.next) << c.previous;
  }
}

TEST(GigeDiscoveryRecords, CommandBytes) {
  uint8_t out[8];
  BuildDiscoveryCommand(out, 0xABCD);
  const uint8_t expected[8] = {0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0xAB, 0xCD};
  EXPECT_EQ(0, memcmp(out, expected, 8));
}

TEST(GigeDiscoveryRecords, NamesStayWithinTheirFields) {
  DiscoveryAck ack = {};
  SetFieldText(ack.mSerialNumber, sizeof(ack.mSerialNumber), "0123456789ABCDEF");  // fills the field, no end
  SetFieldText(ack.mModelName, sizeof(ack.mModelName), "MODEL-NAME-THAT-FILLS-32-BYTES!!");
  ack.SetSpecVersion(2, 1);
  const DiscoveredNames n = NamesFromAck(ack);
  EXPECT_EQ(n.path, "0123456789ABCDEF");
  EXPECT_EQ(n.name, "MODEL-NAME-THAT-FILLS-32-BYTES!");  // 31 characters
  EXPECT_EQ(n.driverVersion, "v2.1");
}

}  // namespace
