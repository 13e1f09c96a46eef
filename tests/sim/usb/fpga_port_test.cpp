// The simulated camera's FPGA configuration port: which configuration data it takes
// as a design, the first-stage command port with its SRAM chunk flags, and the
// first-stage FPGA's configuration flash written page by page and reloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/usb/fpga_designs.h"
#include "sim/usb/fpga_placeholder.h"
#include "sim/usb/fpga_port.h"

using qzsim::DesignRoute;
using qzsim::FpgaPortCall;
using qzsim::HardwareModel;
using qzsim::SimFpgaPort;

namespace {

qzsim::HardwareIdentity Identity(DeviceModelCode model, SensorTypeCode sensor) {
  qzsim::HardwareIdentity id;
  id.model = model;
  id.sensorType = sensor;
  return id;
}

TEST(FpgaDesigns, OnlyTheCamerasOwnPlaceholderByteForByte) {
  const std::vector<uint8_t> image = qzsim::MakePlaceholderImage("model100_s22_23", 0x1306, 431'262);
  auto recognise = [](DeviceModelCode model, SensorTypeCode sensor, const std::vector<uint8_t>& data) {
    return qzsim::RecognisePlaceholderDesign(DesignRoute::kSent, model, sensor, data.data(), data.size());
  };
  EXPECT_EQ(recognise(100, 22, image), 0x1306);
  EXPECT_EQ(recognise(100, 24, image), -1);  // another sensor's design
  EXPECT_EQ(recognise(102, 22, image), -1);
  std::vector<uint8_t> changed = image;
  changed[300'000] ^= 1;
  EXPECT_EQ(recognise(100, 22, changed), -1);
  std::vector<uint8_t> shorter(image.begin(), image.end() - 1);
  EXPECT_EQ(recognise(100, 22, shorter), -1);
  std::vector<uint8_t> longer = image;
  longer.push_back(0);
  EXPECT_EQ(recognise(100, 22, longer), -1);
  // Two 1024-byte chunks swapped.
  std::vector<uint8_t> swapped = image;
  std::swap_ranges(swapped.begin() + 4096, swapped.begin() + 5120, swapped.begin() + 5120);
  EXPECT_EQ(recognise(100, 22, swapped), -1);

  // The Efinix models want exactly 200 zero bytes behind the image.
  std::vector<uint8_t> trion = qzsim::MakePlaceholderImage("model110_s17_21", 0x2300, 1'016'361);
  EXPECT_EQ(recognise(110, 17, trion), -1);
  trion.resize(trion.size() + 200, 0);
  EXPECT_EQ(recognise(110, 17, trion), 0x2300);
  EXPECT_EQ(recognise(110, 21, trion), 0x2300);
  trion.back() = 1;
  EXPECT_EQ(recognise(110, 17, trion), -1);

  // Cameras without a design of their own take the common one; 107 with another
  // sensor and the non-volatile models take none.
  const std::vector<uint8_t> common = qzsim::MakePlaceholderImage("default", 0x1207, 440'344);
  EXPECT_EQ(recognise(101, 22, common), 0x1207);
  EXPECT_EQ(recognise(1, 3, common), 0x1207);
  EXPECT_EQ(qzsim::ExpectedDesignKey(DesignRoute::kSent, 107, 40), "");
  EXPECT_EQ(qzsim::ExpectedDesignKey(DesignRoute::kSent, 300, 1), "");
  EXPECT_EQ(qzsim::ExpectedDesignKey(DesignRoute::kBootFlash, 7, 1), "model7_stage2");

  // Data that is no placeholder stands in for a real bitstream.
  EXPECT_EQ(qzsim::RecogniseConfigurationData(100, 22, std::vector<uint8_t>(4096, 0xA5), 0x1306), 0x1306);
  EXPECT_EQ(qzsim::RecogniseConfigurationData(100, 22, std::vector<uint8_t>(100, 0xA5), 0x1306), -1);
  EXPECT_EQ(qzsim::RecogniseConfigurationData(100, 22, changed, 0x1306), -1);
}

struct Port {
  explicit Port(DeviceModelCode model = 3, SensorTypeCode sensor = 5) : hw(Identity(model, sensor)), port(hw) {}
  // IN request; returns the reply, or nothing when the port stalls.
  bool In(uint16_t wValue, uint16_t wIndex, uint16_t length, std::vector<uint8_t>* reply = nullptr) {
    std::vector<uint8_t> bytes(length, 0);
    FpgaPortCall call{.in = true, .wValue = wValue, .wIndex = wIndex, .inLength = length, .reply = bytes.data()};
    int status = -1;
    const bool ok = port.ConfigPort(call, &status);
    if (reply) *reply = bytes;
    return ok;
  }
  bool Out(uint16_t wValue, uint16_t wIndex, const std::vector<uint8_t>& data) {
    FpgaPortCall call{.in = false, .wValue = wValue, .wIndex = wIndex,
                      .outLength = static_cast<uint16_t>(data.size()), .outData = data.data()};
    int status = -1;
    return port.ConfigPort(call, &status);
  }
  bool Data(uint16_t wValue, const uint8_t* data, size_t length) {
    FpgaPortCall call{.in = false, .wValue = wValue, .outLength = static_cast<uint16_t>(length), .outData = data};
    return port.ConfigData(call);
  }
  bool Command(uint16_t wValue) { return In(wValue, 0xA2, 1); }
  // The 32-bit read alone, as the configuration-flash upgrade reads the status.
  uint32_t Read32() {
    std::vector<uint8_t> r;
    EXPECT_TRUE(In(0x400, 0xA3, 4, &r));
    return r[0] | r[1] << 8 | r[2] << 16 | uint32_t{r[3]} << 24;
  }
  uint32_t Status() { return Read32(); }
  // Writes a design into the configuration flash as the upgrade does: the start
  // word, then the design's words byte-reversed, in pages of 64 words.
  void WriteFlashDesign(const std::vector<uint8_t>& design) {
    std::vector<uint32_t> words = {SimFpgaPort::kFlashMagic};
    for (size_t i = 0; i + 4 <= design.size(); i += 4) {
      words.push_back(uint32_t{design[i]} << 24 | uint32_t{design[i + 1]} << 16 | uint32_t{design[i + 2]} << 8 |
                      design[i + 3]);
    }
    for (uint32_t address = 0; address < words.size(); address += 64) {
      std::vector<uint8_t> a(4);
      std::memcpy(a.data(), &address, 4);
      ASSERT_TRUE(Command(0x815));
      ASSERT_TRUE(Command(0xC871));
      ASSERT_TRUE(Out(0xC800, 0xA3, a));
      std::vector<uint8_t> page(256, 0xFF);
      for (size_t w = 0; w < 64 && address + w < words.size(); ++w) std::memcpy(&page[w * 4], &words[address + w], 4);
      ASSERT_TRUE(Out(0x1A00, 0xA3, page));
    }
  }
  HardwareModel hw;
  SimFpgaPort port;
};

TEST(SimFpgaPort, ConfigurationFlashWrittenAndReloaded) {
  Port p(3, 5);
  const std::vector<uint8_t> design = qzsim::MakePlaceholderImage("model3", 0x1207, 40'000);
  // Erase: status 0 on 0xA4 only once an erase ran; a reload of an empty flash
  // leaves no design.
  std::vector<uint8_t> r;
  ASSERT_TRUE(p.In(0, 0xA4, 1, &r));
  EXPECT_EQ(r[0], 1);
  ASSERT_TRUE(p.Command(0x515));
  ASSERT_TRUE(p.Command(0x575));
  ASSERT_TRUE(p.In(0, 0xA4, 1, &r));
  EXPECT_EQ(r[0], 0);
  ASSERT_TRUE(p.Command(0x53C));
  EXPECT_EQ(p.Status() & 0x2000, 0u);
  EXPECT_FALSE(p.hw.FpgaConfigured());

  p.WriteFlashDesign(design);
  const std::vector<uint8_t> flash = p.port.ConfigFlash();
  ASSERT_GE(flash.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(flash.begin(), flash.begin() + 4), (std::vector<uint8_t>{0x4E, 0x31, 0x57, 0x47}));
  EXPECT_EQ(flash[4], design[3]);  // each word's bytes in reverse order
  EXPECT_EQ(flash[7], design[0]);
  ASSERT_TRUE(p.Command(0x53A));
  ASSERT_TRUE(p.Command(0x53C));
  EXPECT_EQ(p.Status() & 0x2000, 0x2000u);
  EXPECT_TRUE(p.hw.FpgaConfigured());
  EXPECT_EQ(p.hw.ReadFpgaReg(129), 0x1207u);

  // A damaged placeholder in the flash does not come up.
  std::vector<uint8_t> damaged = design;
  damaged[20'000] ^= 0x10;
  p.Command(0x575);
  p.WriteFlashDesign(damaged);
  p.Command(0x53C);
  EXPECT_EQ(p.Status() & 0x2000, 0u);
  // Anything else stands in for a real design.
  p.Command(0x575);
  p.WriteFlashDesign(std::vector<uint8_t>(3000, 0x42));
  p.Command(0x53C);
  EXPECT_EQ(p.Status() & 0x2000, 0x2000u);
}

TEST(SimFpgaPort, WordReadIsTheStatusExceptRightAfterReadId) {
  Port p(108, 8);
  p.hw.SetFpgaConfigured(0x0100);
  struct Case {
    const char* what;
    std::vector<uint16_t> commands;
    uint32_t word;
  };
  const Case cases[] = {
      {"no command yet", {}, 0x2000},
      {"read ID", {0x511}, 0x0100981B},
      {"read status", {0x541}, 0x2000},
      {"read ID, then no-operation", {0x511, 0x502}, 0x2000},
      {"reload", {0x53C, 0x502}, 0x0},  // nothing in the configuration flash
  };
  for (const Case& c : cases) {
    for (uint16_t command : c.commands) ASSERT_TRUE(p.Command(command)) << c.what;
    EXPECT_EQ(p.Read32(), c.word) << c.what;
    EXPECT_EQ(p.Read32(), c.word) << c.what << ", read again";
  }
}

TEST(SimFpgaPort, RefusesWhatThePortDoesNotKnow) {
  Port p;
  EXPECT_FALSE(p.Command(0x615));                               // unknown command prefix
  EXPECT_FALSE(p.In(0x400, 0xA3, 2));                           // short word read
  EXPECT_FALSE(p.Out(0xC800, 0xA3, {1, 2, 3}));                 // short address
  EXPECT_FALSE(p.Out(0x1A00, 0xA3, std::vector<uint8_t>(255)));  // short page
  EXPECT_FALSE(p.Out(0x1234, 0xA3, std::vector<uint8_t>(4)));
  EXPECT_FALSE(p.In(0, 0xA5, 1));
  ASSERT_TRUE(p.Out(0xC800, 0xA3, {0x00, 0x00, 0x10, 0x00}));  // word 0x100000: 4 MiB in
  EXPECT_FALSE(p.Out(0x1A00, 0xA3, std::vector<uint8_t>(256)));  // beyond the flash
  std::vector<uint8_t> chunk(1025);
  EXPECT_FALSE(p.Data(0, chunk.data(), chunk.size()));
  EXPECT_FALSE(p.Data(0, chunk.data(), 0));
}

TEST(SimFpgaPort, SramChunkFlagsMustMarkFirstAndLast) {
  const std::vector<uint8_t> image = qzsim::MakePlaceholderImage("model108_s8_9", 0x0100, 577'178);
  struct Case {
    const char* what;
    bool firstFlag, lastFlag, extraLast;
    bool configured;
  };
  const Case cases[] = {
      {"first 1, last 0x500", true, true, false, true},
      {"no first flag", false, true, false, false},
      {"no last flag", true, false, false, false},
      {"last flag twice", true, true, true, false},
  };
  for (const Case& k : cases) {
    Port p(108, 8);
    p.Command(0x515);
    p.Command(0x512);
    p.Command(0x517);
    const size_t chunks = (image.size() + 1023) / 1024;
    for (size_t i = 0; i < chunks; ++i) {
      const size_t offset = i * 1024;
      const size_t length = std::min<size_t>(1024, image.size() - offset);
      uint16_t flags = 0;
      if (i == 0 && k.firstFlag) flags |= 1;
      if ((i + 1 == chunks && k.lastFlag) || (i + 2 == chunks && k.extraLast)) flags |= 0x500;
      ASSERT_TRUE(p.Data(flags, image.data() + offset, length));
    }
    p.Command(0x53A);
    EXPECT_EQ((p.Status() & 0x2000) != 0, k.configured) << k.what;
    EXPECT_EQ(p.hw.FpgaConfigured(), k.configured) << k.what;
  }
}

TEST(SimFpgaPort, BootFlashOfModel7) {
  const std::vector<uint8_t> image = qzsim::MakePlaceholderImage("model7_stage2", 0x120A, 447'854);
  std::vector<uint8_t> flash(4u << 20, 0xFF);
  std::copy(image.begin(), image.end(), flash.begin());
  EXPECT_EQ(qzsim::RecogniseBootFlash(7, 5, flash, 0x120A), 0x120A);
  flash[100'000] ^= 0x01;
  EXPECT_EQ(qzsim::RecogniseBootFlash(7, 5, flash, 0x120A), -1);
  std::vector<uint8_t> erased(4096, 0xFF);
  EXPECT_EQ(qzsim::RecogniseBootFlash(7, 5, erased, 0x120A), -1);
  erased[0] = 0x00;  // some other design
  EXPECT_EQ(qzsim::RecogniseBootFlash(7, 5, erased, 0x120A), 0x120A);
  // The first stage is not the design the flash should hold.
  const std::vector<uint8_t> first = qzsim::MakePlaceholderImage("model7_stage1", 0x0100, 129'412);
  EXPECT_EQ(qzsim::RecogniseBootFlash(7, 5, first, 0x120A), -1);
}

}  // namespace
