#pragma once
// String resources of the result and statistics panes, the Excel export and the
// workspace panes (ids of the measurement program's string table), and the texts
// of their menus and dialog controls, in English and Simplified Chinese.
#include <cstdint>
#include <string>

namespace quantora {

enum ResultStringId : uint32_t {
  kIdsOpenFileFailed = 6,
  kIdsError = 16,
  kIdsDisplay = 17,
  kIdsType = 18,
  kIdsFeature = 19,
  kIdsScale = 20,
  kIdsNavigation = 21,
  kIdsHistogram = 22,
  kIdsMeasurementRecord = 32,
  kIdsMeasurementResult = 33,
  kIdsCustomize = 34,
  kIdsMeasurementData = 35,
  kIdsExportSuccessful = 36,
  kIdsExportFailed = 37,
  kIdsExportExcelFile = 39,
  kIdsName = 40,
  kIdsPicture = 47,
  kIdsMinimum = 49,
  kIdsMaximum = 50,
  kIdsAverage = 51,
  kIdsVariance = 52,
  kIdsMeasurementType = 53,
  kIdsIndustrialCamera = 54,
};

// A text of a menu or dialog resource in both languages.
struct UiText {
  const char* english;
  const char* chinese;
};

// The text in the current interface language.
std::string Tr(const UiText& text);
// The text of a string id (the tables register on first use).
std::string ResultString(uint32_t id);

namespace ui {
inline constexpr UiText kMeasurementList{"Measurement list", "测量列表"};
inline constexpr UiText kAddToStatistics{"Add to Statistics(&M)", "添加到统计(&M)"};
inline constexpr UiText kClear{"Clear(&C)", "清空(&C)"};
inline constexpr UiText kDelete{"Delete(&D)", "删除(&D)"};
inline constexpr UiText kExport{"Export(&E)", "导出(&E)"};
inline constexpr UiText kActive{"Active(&A)", "激活(&A)"};
inline constexpr UiText kClose{"Close(&C)", "关闭(&C)"};
inline constexpr UiText kMaximize{"Maximize(&M)", "最大化(&M)"};
inline constexpr UiText kMinimize{"Minimize(&Z)", "最小化(&Z)"};
inline constexpr UiText kRefresh{"Refresh", "刷新"};
}  // namespace ui

}  // namespace quantora
