/*
 * Shows a picture or project document for measuring on top of the base view. OnInitialUpdate
 * points picture_ at the document's QImage, then fits the zoom and builds the layers through the
 * base view's LayoutPicture. DrawImageLayer stretches that picture into the image layer and gives
 * it to the result pane as the navigation picture. The project view then restores the stored unit
 * and zoom and reloads the pens from copies of the document's records. Save writes to the
 * document's own path: a picture in its format, a project as a project; a document with no path
 * goes through Save As.
 */
#include "apps/measurement/shell/quantora_image_view.h"

#include <cstring>
#include <vector>

#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/view_slots.h"
#include "measure/drawgraph.h"

namespace quantora {

namespace {
// Indices of ribbon categories as the frame's ActiveCategory reports them.
constexpr int kCategoryOperate = 0;
constexpr int kCategoryCamera = 2;
}  // namespace

void CQuantoraImageView::OnInitialUpdate() {
  CQuantoraView::OnInitialUpdate();
  // Both document kinds are tried because the project view derives from this class; for any other
  // document picture_ stays null and the view sets up nothing.
  if (auto* doc = dynamic_cast<CQuantoraImageDoc*>(document_)) {
    picture_ = &doc->Picture();
  } else if (auto* project = dynamic_cast<CQuantoraProjectDoc*>(document_)) {
    picture_ = &project->Picture();
  }
  if (picture_ == nullptr) return;
  SetImageSize(picture_->width(), picture_->height());
  if (Frame() != nullptr) Frame()->SetImageSize(ImageWidth(), ImageHeight());
  LayoutPicture();
  if (ResultPane() != nullptr) ResultPane()->UpdateHistogramImage(*picture_);
}

void CQuantoraImageView::DrawImageLayer() {
  if (picture_ == nullptr || Layers().image.isNull()) return;
  StretchCopy(*picture_, &Layers().image);
  if (ResultPane() != nullptr) ResultPane()->SetNavigationImage(Layers().image, ImageWidth(), ImageHeight());
}

void CQuantoraImageView::focusInEvent(QFocusEvent* event) {
  CQuantoraView::focusInEvent(event);
  if (Frame() == nullptr) return;
  Frame()->SetImageSize(ImageWidth(), ImageHeight());
  Frame()->SetImageSource(0);
  Frame()->SetFps(-1);
}

void CQuantoraImageView::OnActivateView(bool active) {
  if (active && Frame() != nullptr) {
    // A picture has no camera controls: the camera category is hidden, and if it was the one
    // showing, the Operate category is selected first.
    if (Frame()->ActiveCategory() == kCategoryCamera) Frame()->SetActiveCategory(kCategoryOperate);
    Frame()->SetCameraCategoryVisible(false);
  }
  CQuantoraView::OnActivateView(active);
}

bool CQuantoraImageView::ExecuteCommand(int id) {
  // A new document has no file yet: Save asks for one.
  if (id == ID_VIEW_SAVE && document_ != nullptr && document_->PathName().empty()) {
    return CQuantoraView::ExecuteCommand(ID_VIEW_SAVE_AS);
  }
  if (id == ID_VIEW_SAVE && document_ != nullptr) {
    // The picture file is overwritten by the measured picture, in its own format.
    SaveMeasurePicture(document_->PathName(), true);
    return true;
  }
  return CQuantoraView::ExecuteCommand(id);
}

void CQuantoraProjectView::OnInitialUpdate() {
  CQuantoraImageView::OnInitialUpdate();
  auto* doc = dynamic_cast<CQuantoraProjectDoc*>(document_);
  if (doc == nullptr) return;
  SetUnit(doc->Unit());
  UpdateCanvasAttribute();
  DrawGrid();
  DrawRulers();
  DrawScaleBar();
  // The stored zoom is applied with a rebuild before the pens are loaded, so they come back at the
  // scale they were saved at.
  SetZoom(doc->Zoom(), true);
  std::vector<tMeasureOut> records;
  records.reserve(doc->Records().size());
  // Plain struct copies: the Lines and Points pointers still point into the document's arrays,
  // which live as long as the document.
  for (const tMeasureOut* r : doc->Records()) records.push_back(*r);
  if (!records.empty() && Context() != nullptr) {
    DrawGraphLoadPensMeasureMessage(Context(), records.data(), static_cast<int32_t>(records.size()));
  }
  DrawMeasureLayer(true);
  ComposeAndUpdate();
}

bool CQuantoraProjectView::ExecuteCommand(int id) {
  if (id == ID_VIEW_SAVE && document_ != nullptr && !document_->PathName().empty()) {
    SaveProject(document_->PathName());
    return true;
  }
  return CQuantoraImageView::ExecuteCommand(id);
}

bool CQuantoraProjectView::SaveBeforeClose() {
  // A project without a path goes through Save As (via the picture view); false when the document
  // is still modified afterwards, as after a cancelled dialog or a failed write.
  ExecuteCommand(ID_VIEW_SAVE);
  return document_ == nullptr || !document_->IsModified();
}

}  // namespace quantora
