#pragma once
// The viewer's texts by resource id, in English and Simplified Chinese: the string
// table, the ribbon's and the image view's menu texts (by command id) and the
// ribbon's category, panel and menu names (ids from 1000 on).
#include <cstdint>

namespace qzcameraapp {

// Registers the tables once (safe to call again).
void RegisterViewerStrings();

// Names of the ribbon (resource 307) that carry no command id.
enum RibbonNameId : uint32_t {
  kTextFileCategory = 1000,
  kTextLanguageMenu,
  kTextStyleMenu,
  kTextOperatingCategory,
  kTextPanelOpenCamera,
  kTextPanelCameraSettings,
  kTextPanelQuickOperation,
  kTextPanelSnapshot,
  kTextPanelRecord,
  kTextPanelMultiChannels,
  kTextPanelWindow,
  kTextPanelOther,
  kTextAboutButton,
  kTextFrameTitle,
  kTextAboutLegal,
  kTextRecordFailed,
  kTextRecordWriteFailed,
  kTextDeviceDock,
  kTextHelpMenu,
  kTextShownRate,
  kTextUpgradeToolHow,
  kTextUpgradeToolMissing,
  kTextManualMissing,
  kTextManualFailed,
  kTextCameraLost,
  kTextCameraBack,
  kTextLostTitle,
  kTextStatusLost,
};

// Ids of the string table's entries the viewer looks up by name (status bar, image
// source, trigger and speed menus, save messages).
constexpr uint32_t kIdsDevice = 118;
constexpr uint32_t kIdsImageSize = 119;
constexpr uint32_t kIdsCoordinate = 120;
constexpr uint32_t kIdsImageSource = 121;
constexpr uint32_t kIdsImageSourceEquipment = 112;
constexpr uint32_t kIdsFrameRate = 114;
constexpr uint32_t kIdsStaticImage = 115;
constexpr uint32_t kIdsTriggerMode = 138;
constexpr uint32_t kIdsContinuous = 139;
constexpr uint32_t kIdsSoftwareTrigger = 140;
constexpr uint32_t kIdsHardwareTrigger = 141;
constexpr uint32_t kIdsFrameSpeed = 142;
constexpr uint32_t kIdsLowSpeed = 143;
constexpr uint32_t kIdsMiddleSpeed = 144;
constexpr uint32_t kIdsHighSpeed = 145;
constexpr uint32_t kIdsSaveOk = 146;
constexpr uint32_t kIdsSaveFailed = 147;
constexpr uint32_t kIdsSoftTriggerQuestion = 149;
constexpr uint32_t kIdsWindowMenu = 131;
constexpr uint32_t kIdsOpenCameraFailed = 136;
constexpr uint32_t kIdsTips = 351;

}  // namespace qzcameraapp
