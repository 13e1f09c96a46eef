#pragma once
// CImagePreviewWnd: the picture preview under the file browser. A project file
// shows the picture stored in it; pictures are drawn stretched to the whole
// window, and the window is white while nothing is loaded.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

namespace quantora {

class CImagePreviewWnd : public QWidget {
  Q_OBJECT

 public:
  // Files larger than this are not previewed (a preview reads the whole file).
  static constexpr uint64_t kMaxPreviewBytes = uint64_t{512} << 20;

  explicit CImagePreviewWnd(QWidget* parent = nullptr);

  // Loads and shows the file; false (nothing shown) when it cannot be read.
  bool SetFile(const std::string& path);
  bool Loaded() const { return loaded_; }
  const std::string& Path() const { return path_; }
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  std::string path_;
  bool loaded_ = false;
};

}  // namespace quantora
