/*
 * Builds the GenApi XML text of a simulated GigE camera from fixed tables and small helpers, each
 * of which returns the text of one node. GenicamXml appends the categories first, then the nodes
 * they name: bootstrap strings, image geometry, a pixel-format enumeration filtered through
 * PixelFormatName, acquisition commands, float exposure and gain, and the transport registers.
 * GenicamFirstUrl writes the URL text pointing at kGenicamXmlAddress. Its model name goes through
 * the same SchemaName cleaning as the ModelName attribute, and its length should be the size of
 * the text GenicamXml returned.
 */
#include "sim/gige/sim_genicam.h"

#include <cstdio>

#include "camera/gige/gige_registers.h"

namespace qzsim {
namespace {

// Bootstrap registers of the standard transport features.
constexpr uint32_t kRegStreamChannels = 0x0904;
// This is the start of a 64-bit value: the tick frequency node reads 8 big-endian bytes from here,
// so it also covers the following word.
constexpr uint32_t kRegTimestampTickHigh = 0x093C;

// Text features: the bootstrap's own strings.
struct StringFeature {
  // Each entry becomes a read-only StringReg of `length` bytes at `address`, under the standard
  // feature name.
  const char* name;
  uint32_t address;
  uint32_t length;
};
constexpr StringFeature kStrings[] = {
    {"DeviceVendorName", 0x0048, 32},
    {"DeviceModelName", 0x0068, 32},
    {"DeviceVersion", 0x0088, 32},
    {"DeviceSerialNumber", 0x00D8, 16},
    {"DeviceUserID", 0x00E8, 16},
};

// The enumeration only offers codes listed here; PixelFormatName drops any other code the sensor
// reports.
struct PixelFormatEntry {
  const char* name;
  uint32_t value;
};
constexpr PixelFormatEntry kPixelFormats[] = {
    {"Mono8", 0x01080000},        {"BayerGR8", 0x01080008},  {"BayerRG8", 0x01080009},
    {"BayerGB8", 0x0108000A},     {"BayerBG8", 0x0108000B},  {"Mono12", 0x01100005},
    {"BayerGR12", 0x01100010},    {"BayerRG12", 0x01100011}, {"BayerGB12", 0x01100012},
    {"BayerBG12", 0x01100013},    {"Mono12Packed", 0x010C0006},
};

// Each command gets a Command node that writes 1 to a write-only IntReg named after it with "Reg"
// appended, at this address.
struct CommandFeature {
  const char* name;
  uint32_t address;
};
constexpr CommandFeature kCommands[] = {
    {"AcquisitionStart", gige::REG_ACQUISITION_START},
    {"AcquisitionStop", gige::REG_ACQUISITION_STOP},
};

// Gives uppercase hexadecimal with a 0x prefix, for example 0x10000 becomes "0x10000". Sixteen
// bytes hold "0x", eight digits and the terminator.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

// Characters that may stand in an attribute value unescaped.
std::string Attribute(const std::string& text) {
  // Escapes only '&', '<' and '"', which is enough inside a double-quoted attribute; for example
  // "A&B" becomes "A&amp;B". Every other character is copied unchanged.
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

// A name as the schema allows it in ModelName and VendorName: letters, digits, '_'.
std::string SchemaName(const std::string& text) {
  // Replaces each character outside the allowed set with '_' one byte at a time, so "Cam-1 X"
  // becomes "Cam_1_X" and each byte of a multibyte character becomes its own '_'.
  std::string out;
  for (char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    out += plain ? c : '_';
  }
  // An empty name becomes "_", so neither the attribute nor the URL's file name is ever empty.
  return out.empty() ? "_" : out;
}

// Lists each feature as a pFeature child; every name must match a node defined later in the text.
std::string Category(const char* name, std::initializer_list<const char*> features) {
  std::string x = std::string("  <Category Name=\"") + name + "\" NameSpace=\"Standard\">\n";
  for (const char* f : features) x += std::string("    <pFeature>") + f + "</pFeature>\n";
  return x + "  </Category>\n";
}

// A 32-bit big-endian register of the device.
std::string IntReg(const std::string& name, uint32_t address, const char* access, bool standard = false) {
  // The standard flag puts the node in the Standard namespace. Features such as SensorWidth use
  // it, while backing registers like WidthReg stay in the custom namespace.
  std::string x = "  <IntReg Name=\"" + name + "\"" + (standard ? " NameSpace=\"Standard\"" : "") + ">\n";
  x += "    <Address>" + Hex(address) + "</Address>\n";
  x += std::string("    <Length>4</Length>\n    <AccessMode>") + access + "</AccessMode>\n    <pPort>Device</pPort>\n";
  x += "    <Sign>Unsigned</Sign>\n    <Endianess>BigEndian</Endianess>\n  </IntReg>\n";
  return x;
}

// Bits msb..lsb (big-endian numbering: bit 0 is the most significant) of a register.
std::string MaskedIntReg(const std::string& name, uint32_t address, const char* access, int msb, int lsb) {
  std::string x = "  <MaskedIntReg Name=\"" + name + "\" NameSpace=\"Standard\">\n";
  x += "    <Address>" + Hex(address) + "</Address>\n";
  x += std::string("    <Length>4</Length>\n    <AccessMode>") + access + "</AccessMode>\n    <pPort>Device</pPort>\n";
  // A one-bit field uses Bit, and a wider one uses LSB and MSB. In big-endian numbering, bits
  // 16..31 are the low 16 bits of the word.
  if (msb == lsb) {
    x += "    <Bit>" + std::to_string(lsb) + "</Bit>\n";
  } else {
    x += "    <LSB>" + std::to_string(lsb) + "</LSB>\n    <MSB>" + std::to_string(msb) + "</MSB>\n";
  }
  x += "    <Sign>Unsigned</Sign>\n    <Endianess>BigEndian</Endianess>\n  </MaskedIntReg>\n";
  return x;
}

// An integer feature over a register node, with its limits.
std::string Integer(const char* name, const std::string& value, const std::string& min, const std::string& max) {
  std::string x = std::string("  <Integer Name=\"") + name + "\" NameSpace=\"Standard\">\n";
  x += "    <pValue>" + value + "</pValue>\n";
  // A limit starting with 'p' becomes a pointer to the node named by the rest, so "pWidthMax"
  // gives <pMax>WidthMax</pMax>. Any other text is a literal, so a literal limit can never start
  // with 'p'.
  x += min[0] == 'p' ? "    <pMin>" + min.substr(1) + "</pMin>\n" : "    <Min>" + min + "</Min>\n";
  x += max[0] == 'p' ? "    <pMax>" + max.substr(1) + "</pMax>\n" : "    <Max>" + max + "</Max>\n";
  return x + "  </Integer>\n";
}

std::string FloatFeature(const char* name, const std::string& reg, double min, double max, const char* unit) {
  char limits[128];
  // %g writes short forms, so a maximum of 1000000 is written as "1e+06"; 128 bytes hold both
  // lines.
  std::snprintf(limits, sizeof(limits), "    <Min>%g</Min>\n    <Max>%g</Max>\n", min, max);
  std::string x = std::string("  <Float Name=\"") + name + "\" NameSpace=\"Standard\">\n";
  x += "    <pValue>" + reg + "</pValue>\n" + limits;
  x += std::string("    <Unit>") + unit + "</Unit>\n  </Float>\n";
  return x;
}

std::string FloatReg(const std::string& name, uint32_t address) {
  // This is a 4-byte read-write IEEE float with no namespace, reached through the Float feature's
  // pValue.
  std::string x = "  <FloatReg Name=\"" + name + "\">\n";
  x += "    <Address>" + Hex(address) + "</Address>\n";
  x += "    <Length>4</Length>\n    <AccessMode>RW</AccessMode>\n    <pPort>Device</pPort>\n";
  x += "    <Endianess>BigEndian</Endianess>\n  </FloatReg>\n";
  return x;
}

}  // namespace

const char* PixelFormatName(uint32_t pixelFormat) {
  // Linear search over kPixelFormats; it returns null when the code is not in the table.
  for (const PixelFormatEntry& e : kPixelFormats) {
    if (e.value == pixelFormat) return e.name;
  }
  return nullptr;
}

std::string GenicamXml(const std::string& vendorName, const std::string& modelName, const SensorGeometry& sensor) {
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  // Both names are cleaned with SchemaName before escaping, since the schema restricts these two
  // attributes to letters, digits and '_'.
  x += "<RegisterDescription ModelName=\"" + Attribute(SchemaName(modelName)) + "\" VendorName=\"" +
       Attribute(SchemaName(vendorName)) +
       "\" ToolTip=\"Simulated GigE Vision camera\" StandardNameSpace=\"None\""
       " SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\""
       " MajorVersion=\"1\" MinorVersion=\"1\" SubMinorVersion=\"0\""
       " ProductGuid=\"6F1C2E40-6D1B-4C5E-9B0A-51A3D2C40001\" VersionGuid=\"6F1C2E40-6D1B-4C5E-9B0A-51A3D2C40003\""
       " xmlns=\"http://www.genicam.org/GenApi/Version_1_1\""
       " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
       " xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_1"
       " http://www.genicam.org/GenApi/GenApiSchema_Version_1_1.xsd\">\n";

  // Root names the four categories built next, which in turn name every feature node that follows.
  x += Category("Root", {"DeviceControl", "ImageFormatControl", "AcquisitionControl", "TransportLayerControl"});
  x += Category("DeviceControl",
                {"DeviceVendorName", "DeviceModelName", "DeviceVersion", "DeviceSerialNumber", "DeviceUserID"});
  x += Category("ImageFormatControl",
                {"SensorWidth", "SensorHeight", "WidthMax", "HeightMax", "Width", "Height", "OffsetX", "OffsetY",
                 "PixelFormat"});
  x += Category("AcquisitionControl", {"AcquisitionMode", "AcquisitionStart", "AcquisitionStop", "ExposureTime", "Gain"});
  x += Category("TransportLayerControl",
                {"PayloadSize", "TLParamsLocked", "GevTimestampTickFrequency", "GevStreamChannelCount",
                 "GevSCPHostPort", "GevSCPSPacketSize", "GevSCPSDoNotFragment", "GevSCPSFireTestPacket", "GevSCPD",
                 "GevSCDA", "GevSCSP", "GevHeartbeatTimeout", "GevCCP"});

  for (const StringFeature& s : kStrings) {
    x += std::string("  <StringReg Name=\"") + s.name + "\" NameSpace=\"Standard\">\n";
    x += "    <Address>" + Hex(s.address) + "</Address>\n";
    x += "    <Length>" + std::to_string(s.length) + "</Length>\n";
    x += "    <AccessMode>RO</AccessMode>\n    <pPort>Device</pPort>\n  </StringReg>\n";
  }

  // Image geometry: the sensor's size, and the window the FPGA sends.
  x += IntReg("SensorWidth", GENICAM_REG_WIDTH_MAX, "RO", true);
  x += IntReg("SensorHeight", GENICAM_REG_HEIGHT_MAX, "RO", true);
  // WidthMax and SensorWidth read the same register, so the largest window always equals the
  // sensor's width; the same holds for the heights.
  x += IntReg("WidthMax", GENICAM_REG_WIDTH_MAX, "RO", true);
  x += IntReg("HeightMax", GENICAM_REG_HEIGHT_MAX, "RO", true);
  const std::string minSide = std::to_string(kGenicamMinSide);
  // Width and Height range from kGenicamMinSide up to WidthMax or HeightMax. The offsets range
  // from 0 up to the same maxima.
  x += Integer("Width", "WidthReg", minSide, "pWidthMax");
  x += Integer("Height", "HeightReg", minSide, "pHeightMax");
  x += Integer("OffsetX", "OffsetXReg", "0", "pWidthMax");
  x += Integer("OffsetY", "OffsetYReg", "0", "pHeightMax");
  x += IntReg("WidthReg", GENICAM_REG_WIDTH, "RW");
  x += IntReg("HeightReg", GENICAM_REG_HEIGHT, "RW");
  x += IntReg("OffsetXReg", GENICAM_REG_OFFSET_X, "RW");
  x += IntReg("OffsetYReg", GENICAM_REG_OFFSET_Y, "RW");

  // The formats this sensor sends, the default first.
  x += "  <Enumeration Name=\"PixelFormat\" NameSpace=\"Standard\">\n";
  // Entries keep the order of sensor.pixelFormats, so the sensor's default comes first. If no code
  // has a name, the enumeration is left with no entries.
  for (uint32_t format : sensor.pixelFormats) {
    const char* name = PixelFormatName(format);
    if (name == nullptr) continue;
    x += std::string("    <EnumEntry Name=\"") + name + "\" NameSpace=\"Standard\">\n";
    x += "      <Value>" + Hex(format) + "</Value>\n    </EnumEntry>\n";
  }
  x += "    <pValue>PixelFormatReg</pValue>\n  </Enumeration>\n";
  x += IntReg("PixelFormatReg", GENICAM_REG_PIXEL_FORMAT, "RW");
  x += IntReg("PayloadSize", GENICAM_REG_PAYLOAD_SIZE, "RO", true);

  // Acquisition: continuous, or one frame per start.
  x += "  <Enumeration Name=\"AcquisitionMode\" NameSpace=\"Standard\">\n";
  x += "    <EnumEntry Name=\"Continuous\" NameSpace=\"Standard\">\n      <Value>0</Value>\n    </EnumEntry>\n";
  x += "    <EnumEntry Name=\"SingleFrame\" NameSpace=\"Standard\">\n      <Value>1</Value>\n    </EnumEntry>\n";
  x += "    <pValue>AcquisitionModeReg</pValue>\n  </Enumeration>\n";
  x += IntReg("AcquisitionModeReg", GENICAM_REG_ACQUISITION_MODE, "RW");
  for (const CommandFeature& c : kCommands) {
    x += std::string("  <Command Name=\"") + c.name + "\" NameSpace=\"Standard\">\n";
    // The pValue names the write-only IntReg appended right after this node, which receives the
    // CommandValue 1.
    x += std::string("    <pValue>") + c.name + "Reg</pValue>\n";
    x += "    <CommandValue>1</CommandValue>\n  </Command>\n";
    x += IntReg(std::string(c.name) + "Reg", c.address, "WO");
  }
  // The limits come out as "10" and "1e+06" microseconds; the gain range is 0 to 48 dB.
  x += FloatFeature("ExposureTime", "ExposureTimeReg", kGenicamExposureMinUs, kGenicamExposureMaxUs, "us");
  x += FloatReg("ExposureTimeReg", GENICAM_REG_EXPOSURE_TIME);
  x += FloatFeature("Gain", "GainReg", 0.0, kGenicamGainMaxDb, "dB");
  x += FloatReg("GainReg", GENICAM_REG_GAIN);

  // Transport layer: the bootstrap registers a client sets up the stream with.
  x += Integer("TLParamsLocked", "TLParamsLockedReg", "0", "1");
  x += IntReg("TLParamsLockedReg", GENICAM_REG_TL_PARAMS_LOCKED, "RW");
  // Written out here rather than through IntReg, which always gives a length of 4.
  x += "  <IntReg Name=\"GevTimestampTickFrequency\" NameSpace=\"Standard\">\n";
  x += "    <Address>" + Hex(kRegTimestampTickHigh) + "</Address>\n";
  x += "    <Length>8</Length>\n    <AccessMode>RO</AccessMode>\n    <pPort>Device</pPort>\n";
  x += "    <Sign>Unsigned</Sign>\n    <Endianess>BigEndian</Endianess>\n  </IntReg>\n";
  x += IntReg("GevStreamChannelCount", kRegStreamChannels, "RO", true);
  x += MaskedIntReg("GevSCPHostPort", gige::REG_SCP0, "RW", 16, 31);
  x += MaskedIntReg("GevSCPSPacketSize", gige::REG_SCPS0, "RW", 16, 31);
  // Bits 1 and 0 in big-endian numbering are the two most significant bits of the SCPS word.
  x += MaskedIntReg("GevSCPSDoNotFragment", gige::REG_SCPS0, "RW", 1, 1);
  x += MaskedIntReg("GevSCPSFireTestPacket", gige::REG_SCPS0, "RW", 0, 0);
  x += IntReg("GevSCPD", gige::REG_SCPD0, "RW", true);
  x += IntReg("GevSCDA", gige::REG_SCDA0, "RW", true);
  x += MaskedIntReg("GevSCSP", gige::REG_SCSP0, "RO", 16, 31);
  x += IntReg("GevHeartbeatTimeout", gige::REG_HEARTBEAT_TIMEOUT, "RW", true);
  // Bits 30..31 are the two least significant bits of the control channel privilege word.
  x += MaskedIntReg("GevCCP", gige::REG_CCP, "RW", 30, 31);
  // Every register node names this port in its pPort, so all reads and writes go to the device's
  // memory.
  x += "  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n";
  x += "</RegisterDescription>\n";
  return x;
}

std::string GenicamFirstUrl(const std::string& modelName, size_t xmlBytes) {
  // For model "Sim Cam" and 0x1234 bytes, this gives "Local:Sim_Cam.xml;100000;1234". snprintf
  // cuts longer text to 511 characters.
  char text[kGenicamUrlBytes];
  std::snprintf(text, sizeof(text), "Local:%s.xml;%X;%zX", SchemaName(modelName).c_str(), kGenicamXmlAddress,
                xmlBytes);
  return text;
}

}  // namespace qzsim
