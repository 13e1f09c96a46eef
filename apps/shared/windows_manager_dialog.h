#pragma once
// CWindowsManagerDialog: the modal "Windows" dialog both programs run on their
// MDI area: a multiple-selection list of the open child windows sorted by title,
// and buttons to activate, close, cascade, tile and minimise the selected ones.
// The English dialog closes through its close box or Esc (its "Save" button does
// nothing); the Chinese one has an OK button instead.
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>

#include <vector>

#include "apps/shared/shared_resources.h"

namespace qz::app {

enum WindowsDialogControl : int {
  kIdWindowList = 1054,
  kIdActivate = 1002,
  kIdSaveWindows = 1055,
  kIdCloseWindows = 1003,
  kIdCascade = 1004,
  kIdTileHorizontally = 1051,
  kIdTileVertically = 1052,
  kIdMinimize = 1053,
  kIdOkWindows = 1,
};

class CWindowsManagerDialog : public QDialog {
 public:
  CWindowsManagerDialog(const SharedResources& resources, QMdiArea* mdi, QWidget* parent = nullptr);

  QListWidget* List() const { return mList; }
  QPushButton* Button(int id) const;
  // The list again from the MDI area, the active child selected, the buttons updated.
  void FillWindowList();
  void SelectActiveChild();
  void UpdateButtons();

  void OnActivate();
  void OnClose();
  void OnCascade();
  void OnTile(bool horizontally);
  void OnMinimize();

 private:
  std::vector<QMdiSubWindow*> Selected() const;
  QMdiSubWindow* WindowOf(QListWidgetItem* item) const;
  void ShowOnlySelected();

  QMdiArea* mMdi;
  QListWidget* mList;
  std::vector<QMdiSubWindow*> mCannotClose;
  bool mAllHaveSystemMenu = true;
};


}  // namespace qz::app
