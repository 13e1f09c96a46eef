#pragma once
// CQZCameraAppVideoDoc: one open camera. Its path is a pseudo path
// "<folder>/<serial number>.dev"; opening it opens the camera of that serial
// number through the camera library, closing the document closes the camera and
// refreshes the device tree.
#include <string>

#include "apps/viewer/qzcameraapp_doc.h"

namespace qzcameraapp {

class CQZCameraAppVideoDoc : public CQZCameraAppDoc {
 public:
  CQZCameraAppVideoDoc();
  ~CQZCameraAppVideoDoc() override;

  // A path with no "/" or no "." after it opens nothing and makes no library call.
  bool OnOpenDocument(const std::string& path) override;
  int Handle() const { return handle_; }
  // The camera library's result of the latest open on the GUI thread (0 success), and
  // forgets it: the next call says "no camera" (-16) until another open asks the library.
  static int TakeLastOpenStatus();

 private:
  int handle_ = -1;
};

}  // namespace qzcameraapp
