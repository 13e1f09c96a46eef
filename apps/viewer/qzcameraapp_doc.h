#pragma once
// CQZCameraAppDoc: the viewer's document base (the class library's document with
// its new-document step); "Close" (57602) closes the document's windows.
// CChildFrame: the MDI child window, created visible and maximised.
#include "platform/ui/doc_manager.h"
#include "platform/ui/document.h"

namespace qzcameraapp {

class CQZCameraAppDoc : public qz::ui::Document {
 public:
  CQZCameraAppDoc();
};

class CChildFrame : public qz::ui::ChildFrame {
 public:
  CChildFrame();
};

}  // namespace qzcameraapp
