#include "apps/measurement/panes/image_preview_wnd.h"

#include <QImageReader>
#include <QPainter>

#include "apps/measurement/panes/file_tree_filter.h"
#include "apps/measurement/panes/picture_qimage.h"
#include "apps/measurement/results/project_file.h"
#include "apps/shared/regular_qfile.h"

namespace quantora {

CImagePreviewWnd::CImagePreviewWnd(QWidget* parent) : QWidget(parent) {
  setObjectName("imagePreview");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CImagePreviewWnd::SetFile(const std::string& path) {
  path_ = path;
  image_ = QImage();
  loaded_ = false;
  // A preview opens files nobody chose to open: only a regular file, opened without
  // waiting, so a named pipe or a device among them is passed over at once.
  QFile file;
  if (qz::app::OpenRegularQFile(path, kMaxPreviewBytes, &file)) {
    if (IsProjectPath(path)) {
      // The hardened project reader.
      file.close();
      Picture picture;
      if (LoadProjectImage(path, &picture)) image_ = ToQImage(picture);
    } else {
      QImageReader reader(&file);
      reader.setAutoTransform(false);
      image_ = reader.read();
    }
    loaded_ = !image_.isNull();
  }
  update();
  return loaded_;
}

void CImagePreviewWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (loaded_) {
    // Stretched to the whole window, the aspect ratio not kept, without smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), image_);
  } else {
    painter.fillRect(rect(), Qt::white);
  }
}

}  // namespace quantora
