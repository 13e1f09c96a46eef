#pragma once
// CQuantoraApp: the measurement program. It chooses the interface language,
// registers the six document templates (the extension of a path picks one),
// creates the main frame and opens the documents named on the command line or
// dropped on the window. A language change is stored and the program restarts.
#include <memory>
#include <string>
#include <vector>

#include "apps/measurement/shell/recent_file_list.h"
#include "platform/ui/command_target.h"

namespace quantora {

class CMainFrame;
class CQuantoraDoc;

enum class DocKind { Camera, Image, Project, DirectShowCamera };

// One document template: its resource id, the class library's "\n"-separated
// document string (window title, document name, file type name, filter name,
// extension, registry id, registry name) and the kind of document and view.
struct QuantoraTemplate {
  int resourceId;
  const char* docString;
  DocKind kind;
};

// The six templates in their order: 101, 102, 103, 105, 106, 107.
const std::vector<QuantoraTemplate>& Templates();
// A field (0..6) of a document string.
std::string DocStringField(const char* docString, int index);
// The template whose extension ends the path (ASCII case does not matter), or null.
const QuantoraTemplate* TemplateForPath(const std::string& path);

class CQuantoraApp : public qz::ui::CommandTarget {
 public:
  CQuantoraApp();
  ~CQuantoraApp() override;
  CQuantoraApp(const CQuantoraApp&) = delete;
  CQuantoraApp& operator=(const CQuantoraApp&) = delete;

  // The start, once a QApplication exists: false ends the program.
  bool InitInstance(int argc, char** argv);
  int ExitInstance();

  // 1 English, 0 Simplified Chinese.
  bool English() const { return english_; }
  CMainFrame* MainFrame() const { return frame_; }

  // Opens a path as a document of its template in a new child frame with its
  // view; null when no template takes it or the document could not be opened.
  // A relative path is taken in the current folder.
  // A picture or project opened goes first in the recent-file list (cameras
  // and video devices never do).
  CQuantoraDoc* OpenDocumentFile(const std::string& path);
  // New (57600): the template the person picks (the "New" list when there are
  // several) gets an empty, untitled document in a new window; a camera
  // template's document opens no camera.
  CQuantoraDoc* NewDocument(const QuantoraTemplate* docTemplate);
  // Opens entry index (0 = most recent) of the recent-file list; an entry
  // whose file is gone, or that cannot be opened, leaves the list (a file that
  // is gone with a message saying so).
  CQuantoraDoc* OpenRecentFile(int index);
  const RecentFileList& RecentFiles() const { return recent_; }
  // A picture or project document saved under path (Save, Save As): the path
  // goes first in the recent-file list, as a file opened does. Nothing else
  // (a camera's or video device's document) enters it.
  void DocumentSaved(const CQuantoraDoc* doc, const std::string& path);
  // Why the last OnOpenDocument failed, when the document did not say it itself
  // (a camera not found or refusing to open); empty otherwise. The callers that
  // have no message of their own (the command line, the Open command) show it.
  const std::string& LastOpenFailure() const { return lastOpenFailure_; }
  // Open documents, oldest first.
  std::vector<CQuantoraDoc*> Documents() const;

  // Commands of the application: true when handled.
  bool ExecuteCommand(int id);
  bool IsCommandChecked(int id) const;
  bool IsCommandEnabled(int id) const;

  // Store the other language and restart; nothing when it is already in use.
  // The main window closes first (each window with unsaved measurements asks,
  // in front); a window kept open, or a modal dialog open, keeps the program
  // as it is, in its language.
  void SwitchLanguage(bool english);
  // Closes the main window and the documents for a restart: false when a window
  // was kept open.
  bool CloseForRestart();
  // Close the main window and start the program's executable again.
  void Restart();
  // Restarts asked for so far (tests).
  int Restarts() const { return restarts_; }

  // The application of this process, or null.
  static CQuantoraApp* Instance();

 private:
  // An empty document of the template's kind (null when its kind has no maker).
  std::unique_ptr<CQuantoraDoc> CreateDocument(const QuantoraTemplate& docTemplate);
  struct OpenDocument;
  bool english_ = true;
  CMainFrame* frame_ = nullptr;
  std::vector<std::unique_ptr<OpenDocument>> documents_;
  int restarts_ = 0;
  std::string lastOpenFailure_;
  RecentFileList recent_;
  std::vector<int> untitled_;  // per template: the number of the last untitled document
  CQuantoraDoc* ShowDocument(const QuantoraTemplate* t, std::unique_ptr<CQuantoraDoc> doc);
  void ShowRecentFiles();
};

}  // namespace quantora
