/*
 * Supplies the result panes' texts: a string table registered with the shared string service on
 * the first lookup, and a choice between the two literals of a UiText by the current language.
 */
#include "apps/measurement/results/result_strings.h"

#include "platform/strings/string_table.h"

namespace quantora {
namespace {

// Ids come from ResultStringId; each entry gives the English text, then the Simplified Chinese
// one.
constexpr qz::strings::StringEntry kResultStrings[] = {
    {kIdsOpenFileFailed, "Open file failed!", "打开文件失败！"},
    {kIdsError, "Error", "错误"},
    {kIdsDisplay, "Display", "显示"},
    {kIdsType, "Type", "类型"},
    {kIdsFeature, "Feature", "特征"},
    {kIdsScale, "Scale", "比例"},
    {kIdsNavigation, "Navigation", "导航"},
    {kIdsHistogram, "Histogram", "直方图"},
    {kIdsMeasurementRecord, "Measurement record", "测量记录"},
    {kIdsMeasurementResult, "Measurement result", "测量结果"},
    {kIdsCustomize, "Customize", "自定义"},
    {kIdsMeasurementData, "Measurement data:", "测量数据:"},
    {kIdsExportSuccessful, "Export successful", "导出成功"},
    {kIdsExportFailed, "Export failed, you need to install Microsoft Office software!",
     "导出失败，需要安装Microsoft Office软件！"},
    {kIdsExportExcelFile, "Export Excel file", "导出Excel文件"},
    {kIdsName, "Name", "名称"},
    {kIdsPicture, "Picture", "图片"},
    {kIdsMinimum, "Minimum", "最小值"},
    {kIdsMaximum, "Maximum", "最大值"},
    {kIdsAverage, "Average", "平均值"},
    {kIdsVariance, "Variance", "方差"},
    {kIdsMeasurementType, "Measurement type", "测量类型"},
    {kIdsIndustrialCamera, "Industrial camera", "工业相机"},
};

bool RegisterOnce() {
  // A function-local static: registered before the first text is asked for, even
  // when the linker leaves out objects nobody else refers to.
  static const bool registered =
      qz::strings::RegisterStrings(kResultStrings, sizeof(kResultStrings) / sizeof(kResultStrings[0]));
  // RegisterStrings runs once only; if it returns false, later calls do not retry and keep
  // returning that false.
  return registered;
}

}  // namespace

std::string Tr(const UiText& text) {
  // Any language other than Simplified Chinese gets the English text.
  return qz::strings::CurrentLanguage() == qz::strings::Language::SimplifiedChinese ? text.chinese : text.english;
}

std::string ResultString(uint32_t id) {
  // Every lookup passes through RegisterOnce, so the table is present before the first LoadString,
  // whichever pane asks first.
  RegisterOnce();
  return qz::strings::LoadString(id);
}

}  // namespace quantora
