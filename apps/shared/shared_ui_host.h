#pragma once
// SharedUiHost: what the shared dialogs and panes ask of the program around them:
// message boxes, the folder picker, the web link, and the document manager
// (open a camera's pseudo path, list and close child windows). Each program
// implements it over its own frame; tests hand in a scripted one.
#include <string>
#include <vector>

#include "camera/device_records.h"

class QWidget;
namespace qz::ui {
class DocManager;
}

namespace qz::app {

enum class MessageIcon { Error, Information, Warning };

// A camera the program has open, as the camera library described it at opening;
// lost while its frames have stopped (the library looks for it meanwhile).
struct OpenCamera {
  DeviceInfo info{};
  bool lost = false;
};

// One MDI child window as the close command sees it.
struct ChildDocument {
  void* window = nullptr;    // the host's own handle of the child
  std::string documentPath;  // the active document's path name
};

class SharedUiHost {
 public:
  virtual ~SharedUiHost() = default;

  virtual void ShowMessage(QWidget* parent, const std::string& text, MessageIcon icon) = 0;
  // A folder picker rooted at the desktop, without owner: true with *folder set
  // when the user chose one.
  virtual bool PickFolder(const std::string& title, std::string* folder) = 0;
  virtual void OpenUrl(const std::string& url) = 0;
  // Opens the path as a document, without adding it to the recent files; an
  // already open document's window is activated. False when opening failed.
  virtual bool OpenDocument(const std::string& path) = 0;
  // The MDI children starting from the active one, in the client's "next" order.
  virtual std::vector<ChildDocument> ChildrenFromActive() = 0;
  // Asks a child window to close (it may refuse).
  virtual void CloseChild(void* window) = 0;
  // The cameras this program has open (none by default). A camera held open is not
  // always found by a new enumeration (a USB device is held exclusively), so the
  // lists of cameras add these and mark them open.
  virtual std::vector<OpenCamera> OpenCameras() { return {}; }
};

// The desktop services of the window layer (message boxes with the programs'
// captions and icons, the folder picker, the shell); no document manager (opens
// fail and there are no children).
class QtSharedUiHost : public SharedUiHost {
 public:
  void ShowMessage(QWidget* parent, const std::string& text, MessageIcon icon) override;
  bool PickFolder(const std::string& title, std::string* folder) override;
  void OpenUrl(const std::string& url) override;
  bool OpenDocument(const std::string& path) override;
  std::vector<ChildDocument> ChildrenFromActive() override;
  void CloseChild(void* window) override;
};

// The same over a program's document manager: documents open through it, and
// the children are the child frames of its MDI area.
class DocManagerUiHost : public QtSharedUiHost {
 public:
  explicit DocManagerUiHost(qz::ui::DocManager& docs) : mDocs(docs) {}
  bool OpenDocument(const std::string& path) override;
  std::vector<ChildDocument> ChildrenFromActive() override;
  void CloseChild(void* window) override;

 private:
  qz::ui::DocManager& mDocs;
};

}  // namespace qz::app
