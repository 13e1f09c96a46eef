/*
 * Gives the command ids of the ribbon and menus, the status-bar pane and control ids, and the zoom
 * range as plain numbers. The values mirror the program's resource ids, and the string tables key
 * their texts on these same enumerators, so a renumbered entry no longer meets its text.
 */
#pragma once
// Command ids of the viewer's resources (ribbon 307, menu 326, the class library's
// standard commands) and its status-bar and control ids.
#include <cstdint>

namespace qzcameraapp {

enum CommandId : uint32_t {
  kCmdWindowManager = 131,  // ID_WINDOW_MANAGER
  kCmdLookWindows2000 = 205,
  kCmdLookOfficeXp = 206,
  kCmdLookWindowsXp = 207,
  kCmdLookOffice2003 = 208,
  kCmdLookVs2005 = 209,
  kCmdLookVs2008 = 210,
  kCmdLookOffice2007Blue = 215,
  kCmdLookOffice2007Black = 216,
  kCmdLookOffice2007Silver = 217,
  kCmdLookOffice2007Aqua = 218,
  kCmdLookWindows7 = 219,
  kCmdOpenCamera = 32771,
  kCmdDevInfo = 32772,
  kCmdVideoParam = 32773,
  kCmdExposure = 32774,
  kCmdWhiteBalance = 32775,
  kCmdCrossLine = 32776,
  kCmdOutputTrigger = 32777,
  kCmdResolution = 32778,
  kCmdAutoExposure = 32779,
  kCmdOneShotWb = 32780,
  kCmdSoftTrigger = 32781,
  kCmdFreeze = 32782,
  kCmdTimedSnapshot = 32783,
  kCmdSnapshotConfig = 32784,
  kCmdSnapshot = 32785,
  kCmdRecordSettings = 32786,
  kCmdStartRecord = 32787,
  kCmdStopRecord = 32788,
  kCmdDrag = 32797,
  kCmdZoomIn = 32798,
  kCmdZoomOut = 32799,
  kCmdWindowSize = 32800,
  kCmdOriginalSize = 32801,
  kCmdViewClose = 32802,
  kCmdDeviceView = 32807,
  kCmdCameraSettings = 32809,
  kCmdGamma = 32811,
  kCmdGige = 32812,
  kCmdSimplifiedChinese = 32813,
  kCmdEnglish = 32814,
  kCmdFullScreen = 32816,
  kCmdUpgradeTool = 32820,
  kCmdHelp = 32821,
  // The channel commands form a run of four: kCmdChannel4 is kCmdChannel1 + 3 (32822 + 3 = 32825).
  // The two ids between have no names here; the text table reaches them as kCmdChannel1 + 1 and +
  // 2, so the run must stay contiguous.
  kCmdChannel1 = 32822,
  kCmdChannel4 = 32825,
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdFileClose = 57602,
  kCmdFilePrintSetup = 57606,
  kCmdFilePrint = 57607,
  kCmdFilePrintDirect = 57608,
  kCmdFilePrintPreview = 57609,
  kCmdAppAbout = 57664,
  kCmdAppExit = 57665,
};

// Status-bar panes and controls of the main frame.
enum PaneId : uint32_t {
  kPaneImageSize = 310,
  kPaneCoordinate = 311,
  kPaneColour = 312,
  kPaneImageSource = 313,
  kPaneFps = 314,
  kZoomCombo = 315,
  kZoomSlider = 316,
  kPaneTriggerMode = 318,
  kPaneFrameSpeed = 319,
  kPaneMessage = 320,
};

// The smallest and largest zoom values.
constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 800;

}  // namespace qzcameraapp
