#include "sim/gige/sim_genicam.h"

#include <cstdio>

#include "camera/gige/gige_registers.h"

namespace qzsim {
namespace {

// Text features: the bootstrap's own strings.
struct StringFeature {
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

// Read-only integers over the geometry window.
struct IntegerFeature {
  const char* name;
  uint32_t address;
};
constexpr IntegerFeature kIntegers[] = {
    {"Width", GENICAM_REG_WIDTH},
    {"Height", GENICAM_REG_HEIGHT},
    {"PayloadSize", GENICAM_REG_PAYLOAD_SIZE},
};

// Pixel formats as this camera's registers and stream leaders carry them.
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

struct CommandFeature {
  const char* name;
  uint32_t address;
};
constexpr CommandFeature kCommands[] = {
    {"AcquisitionStart", gige::REG_ACQUISITION_START},
    {"AcquisitionStop", gige::REG_ACQUISITION_STOP},
};

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

// Characters that may stand in an attribute value unescaped.
std::string Attribute(const std::string& text) {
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
  std::string out;
  for (char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    out += plain ? c : '_';
  }
  return out.empty() ? "_" : out;
}

}  // namespace

std::string GenicamXml(const std::string& vendorName, const std::string& modelName) {
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  x += "<RegisterDescription ModelName=\"" + Attribute(SchemaName(modelName)) + "\" VendorName=\"" +
       Attribute(SchemaName(vendorName)) +
       "\" ToolTip=\"Simulated GigE Vision camera\" StandardNameSpace=\"None\""
       " SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\""
       " MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\""
       " ProductGuid=\"6F1C2E40-6D1B-4C5E-9B0A-51A3D2C40001\" VersionGuid=\"6F1C2E40-6D1B-4C5E-9B0A-51A3D2C40002\""
       " xmlns=\"http://www.genicam.org/GenApi/Version_1_1\""
       " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
       " xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_1"
       " http://www.genicam.org/GenApi/GenApiSchema_Version_1_1.xsd\">\n";

  x += "  <Category Name=\"Root\" NameSpace=\"Standard\">\n";
  for (const char* c : {"DeviceControl", "ImageFormatControl", "AcquisitionControl"}) {
    x += std::string("    <pFeature>") + c + "</pFeature>\n";
  }
  x += "  </Category>\n";
  x += "  <Category Name=\"DeviceControl\" NameSpace=\"Standard\">\n";
  for (const StringFeature& s : kStrings) x += std::string("    <pFeature>") + s.name + "</pFeature>\n";
  x += "  </Category>\n";
  x += "  <Category Name=\"ImageFormatControl\" NameSpace=\"Standard\">\n";
  x += "    <pFeature>Width</pFeature>\n    <pFeature>Height</pFeature>\n    <pFeature>PixelFormat</pFeature>\n";
  x += "  </Category>\n";
  x += "  <Category Name=\"AcquisitionControl\" NameSpace=\"Standard\">\n";
  x += "    <pFeature>AcquisitionMode</pFeature>\n";
  for (const CommandFeature& c : kCommands) x += std::string("    <pFeature>") + c.name + "</pFeature>\n";
  x += "    <pFeature>PayloadSize</pFeature>\n";
  x += "  </Category>\n";

  for (const StringFeature& s : kStrings) {
    x += std::string("  <StringReg Name=\"") + s.name + "\" NameSpace=\"Standard\">\n";
    x += "    <Address>" + Hex(s.address) + "</Address>\n";
    x += "    <Length>" + std::to_string(s.length) + "</Length>\n";
    x += "    <AccessMode>RO</AccessMode>\n    <pPort>Device</pPort>\n  </StringReg>\n";
  }
  for (const IntegerFeature& i : kIntegers) {
    x += std::string("  <IntReg Name=\"") + i.name + "\" NameSpace=\"Standard\">\n";
    x += "    <Address>" + Hex(i.address) + "</Address>\n";
    x += "    <Length>4</Length>\n    <AccessMode>RO</AccessMode>\n    <pPort>Device</pPort>\n";
    x += "    <Sign>Unsigned</Sign>\n    <Endianess>BigEndian</Endianess>\n  </IntReg>\n";
  }
  x += "  <Enumeration Name=\"PixelFormat\" NameSpace=\"Standard\">\n";
  for (const PixelFormatEntry& e : kPixelFormats) {
    x += std::string("    <EnumEntry Name=\"") + e.name + "\" NameSpace=\"Standard\">\n";
    x += "      <Value>" + Hex(e.value) + "</Value>\n    </EnumEntry>\n";
  }
  x += "    <pValue>PixelFormatReg</pValue>\n  </Enumeration>\n";
  x += "  <IntReg Name=\"PixelFormatReg\">\n";
  x += "    <Address>" + Hex(GENICAM_REG_PIXEL_FORMAT) + "</Address>\n";
  x += "    <Length>4</Length>\n    <AccessMode>RO</AccessMode>\n    <pPort>Device</pPort>\n";
  x += "    <Sign>Unsigned</Sign>\n    <Endianess>BigEndian</Endianess>\n  </IntReg>\n";
  // The camera streams continuously once started; the mode is fixed.
  x += "  <Enumeration Name=\"AcquisitionMode\" NameSpace=\"Standard\">\n";
  x += "    <EnumEntry Name=\"Continuous\" NameSpace=\"Standard\">\n      <Value>0</Value>\n    </EnumEntry>\n";
  x += "    <Value>0</Value>\n  </Enumeration>\n";
  for (const CommandFeature& c : kCommands) {
    x += std::string("  <Command Name=\"") + c.name + "\" NameSpace=\"Standard\">\n";
    x += std::string("    <pValue>") + c.name + "Reg</pValue>\n";
    x += "    <CommandValue>1</CommandValue>\n  </Command>\n";
    x += std::string("  <IntReg Name=\"") + c.name + "Reg\">\n";
    x += "    <Address>" + Hex(c.address) + "</Address>\n";
    x += "    <Length>4</Length>\n    <AccessMode>WO</AccessMode>\n    <pPort>Device</pPort>\n";
    x += "    <Sign>Unsigned</Sign>\n    <Endianess>BigEndian</Endianess>\n  </IntReg>\n";
  }
  x += "  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n";
  x += "</RegisterDescription>\n";
  return x;
}

std::string GenicamFirstUrl(const std::string& modelName, size_t xmlBytes) {
  char text[kGenicamUrlBytes];
  std::snprintf(text, sizeof(text), "Local:%s.xml;%X;%zX", SchemaName(modelName).c_str(), kGenicamXmlAddress,
                xmlBytes);
  return text;
}

}  // namespace qzsim
