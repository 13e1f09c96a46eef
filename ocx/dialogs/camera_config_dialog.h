#pragma once
// "Camera settings": the modeless dialog of one open camera, with up to ten pages in
// a vertical tab strip and, below it, the choice of how the camera's parameter
// files are keyed, the four parameter groups, and saving, restoring, exporting and
// importing the parameters.
//
// CameraShowConfigDialog reaches it through the dialog provider that this module
// registers (camera_config_dialog_provider.h); one dialog object per camera.
#include <cstdint>
#include <functional>

#include "ocx/dialogs/base_page.h"
#include "ocx/dialogs/tab_ctl.h"

class CCameraConfigDialog : public CBaseDialog {
 public:
  static constexpr uint16_t kResourceId = 329;
  static constexpr int kPageSlots = 10;
  // 150 rather than 100 pixels: the English tab titles are wider than the Chinese.
  static constexpr int kStripWidth = 150;

  CCameraConfigDialog();
  ~CCameraConfigDialog() override;

  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnInitDialog(Hwnd window) override;
  void OnNcDestroy() override;
  // Every created page re-reads the camera, in tab order.
  void RefreshFromCamera() override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // The CameraShowConfigDialog protocol: 0, or -1 when there is no window afterwards.
  int Show(CameraControl& camera, bool show, uint32_t pageMask, int32_t firstPage, Hwnd parent);

  // The camera is going away: a modal dialog a page runs ends, the dialog and its
  // pages let go of the camera, and `release` (which drops the dialog) is posted to
  // the host once no modal dialog of a page runs any more.
  void CameraClosing(std::function<void()> release);

  // Runs a modal dialog of a page (region selection) so a closing camera can end it:
  // the dialog result, or 0 when the camera went away meanwhile (callers then
  // check m_camera again before touching it).
  intptr_t RunModal(CBaseDialog& dialog, int resourceId, Hwnd parent);

  // --- handlers ---
  void OnKeyMode0();
  void OnKeyMode1();
  void OnKeyMode2();
  void OnGroupA();
  void OnGroupB();
  void OnGroupC();
  void OnGroupD();
  void OnSaveParameterGroup();
  void OnRestoreDefaults();
  void OnExport();
  void OnImport();

  // The export file name proposed for the camera ("%s_Cfg_%c.bin"), empty without
  // the camera's information.
  std::string ExportFileName();

  // --- fields added, in order ---
  uint32_t m_pageMask = 0xFFFFFF;
  int m_group = 0;
  int m_keyMode = 0;
  CTabCtl m_tabs;
  CBasePage* m_pages[kPageSlots] = {};

 private:
  void SetKeyMode(int mode);
  void SetGroup(int group);
  void ShowRadios();
  void DeletePages();
  CBaseDialog* m_modalDialog = nullptr;  // the modal dialog a page runs now
  int m_modalDepth = 0;
  std::function<void()> m_release;      // posted when the last modal dialog returned
};
