// A device context's lifetime token expires with it; a copy has its own.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi/recording_dc.h"

namespace qz::gdi {
namespace {

TEST(DcLifetime, ExpiresWithItsDeviceContext) {
  std::weak_ptr<const void> token;
  std::weak_ptr<const void> copyToken;
  {
    auto dc = std::make_unique<RecordingDc>();
    token = dc->Lifetime();
    EXPECT_FALSE(token.expired());
    {
      RecordingDc copy(*dc);
      copyToken = copy.Lifetime();
      EXPECT_FALSE(copyToken.expired());
    }
    EXPECT_TRUE(copyToken.expired());
    EXPECT_FALSE(token.expired());
  }
  EXPECT_TRUE(token.expired());
}

}  // namespace
}  // namespace qz::gdi
