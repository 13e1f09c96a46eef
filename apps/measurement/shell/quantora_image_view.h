#pragma once
// CQuantoraImageView shows a still picture for measuring; CQuantoraProjectView a
// measuring project (its unit, zoom and pens come back from the document).
#include <QImage>

#include "apps/measurement/shell/quantora_view.h"

namespace quantora {

class CQuantoraImageView : public CQuantoraView {
 public:
  using CQuantoraView::CQuantoraView;

  void OnInitialUpdate() override;
  void DrawImageLayer() override;
  void OnActivateView(bool active) override;
  bool ExecuteCommand(int id) override;
  bool KeepsMeasurements() const override { return true; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  // The document's picture.
  QImage* picture_ = nullptr;
};

class CQuantoraProjectView : public CQuantoraImageView {
 public:
  using CQuantoraImageView::CQuantoraImageView;

  void OnInitialUpdate() override;
  bool ExecuteCommand(int id) override;
  // The project file is rewritten in place.
  bool SaveBeforeClose() override;
};

}  // namespace quantora
