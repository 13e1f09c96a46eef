#include "apps/measurement/shell/quantora_app.h"

#include <QApplication>
#include <QLabel>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QVBoxLayout>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "apps/measurement/shell/about_dlg.h"
#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/shell/child_frame.h"
#include "apps/measurement/shell/language_setting.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/quantora_image_view.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/measurement/shell/view_slots.h"
#include "platform/strings/string_table.h"
#include "platform/ui/printing.h"
#include "platform/ui/program_end.h"
#include "platform/ui/qt_translations.h"

namespace quantora {
namespace {

CQuantoraApp* gApp = nullptr;

// Apart from the ids of the program's other tables (quantora_strings.h, the
// camera windows' 0xE8A0 on): a string table holds one text per id.
enum RecentString : uint32_t {
  IDS_RECENT_DOCUMENTS = 0xE8C0,
  IDS_RECENT_FILE_GONE = 0xE8C1,
  IDS_NEW_DIALOG = 0xE8C2,
  IDS_NEW_TYPES = 0xE8C3,
};
constexpr qz::strings::StringEntry kRecentStrings[] = {
    {IDS_RECENT_DOCUMENTS, "Recent Documents", "最近使用的文档"},
    // %s: the file's path.
    {IDS_RECENT_FILE_GONE, "%s no longer exists. It was removed from the recent documents.",
     "%s 已不存在，已将其从最近使用的文档中删除。"},
    {IDS_NEW_DIALOG, "New", "新建"},
    {IDS_NEW_TYPES, "New document of type:", "新建文档类型："},
};
QZ_REGISTER_STRINGS(kRecentStrings);

// The class library's "New" dialog: the templates by their new-file names.
class CNewTypeDlg : public QDialog {
 public:
  explicit CNewTypeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("NewTypeDlg");
    setWindowTitle(QString::fromStdString(Text(IDS_NEW_DIALOG)));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QString::fromStdString(Text(IDS_NEW_TYPES))));
    list_ = new QListWidget(this);
    for (const QuantoraTemplate& t : Templates()) list_->addItem(QString::fromStdString(DocStringField(t.docString, 2)));
    list_->setCurrentRow(0);
    column->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    column->addWidget(buttons);
  }
  QListWidget* List() const { return list_; }

 private:
  QListWidget* list_;
};

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (end.empty() || text.size() < end.size()) return false;
  return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

const std::vector<QuantoraTemplate>& Templates() {
  static const std::vector<QuantoraTemplate> templates = {
      {101, "\nVideo\nVideo Device\nVideo Files (*.dev)\n.dev\nQuantoraVideo.Document\nQuantoraVideo.Document",
       DocKind::Camera},
      {102, "\nImage\nImage File\nBitmap Files (*.bmp)\n.bmp\nQuantoraImage.Document\nQuantoraImage.Document",
       DocKind::Image},
      {103, "\nJPEG Image\nJPEG Image File\nJPEG Files (*.jpg)\n.jpg\nQuantoraImage.Document\nQuantoraImage.Document",
       DocKind::Image},
      {105, "\nPNG Image\nPNG Image File\nPNG Files (*.png)\n.png\nQuantoraImage.Document\nQuantoraImage.Document",
       DocKind::Image},
      {106,
       "\nMeasure Project\nMeasure Project File\nProject Files (*.mea)\n.mea\nQuantoraProject.Document\n"
       "QuantoraProject.Document",
       DocKind::Project},
      {107,
       "\nDirectShow Video\nDirectShow Video Device\nDirectShow Video Files (*.dsv)\n.dsv\nQuantoraVideo.Document\n"
       "QuantoraVideo.Document",
       DocKind::DirectShowCamera},
  };
  return templates;
}

std::string DocStringField(const char* docString, int index) {
  std::string s = docString != nullptr ? docString : "";
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    size_t next = s.find('\n', start);
    if (next == std::string::npos) return std::string();
    start = next + 1;
  }
  size_t end = s.find('\n', start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

const QuantoraTemplate* TemplateForPath(const std::string& path) {
  for (const QuantoraTemplate& t : Templates()) {
    if (EndsWithNoCase(path, DocStringField(t.docString, 4))) return &t;
  }
  return nullptr;
}

struct CQuantoraApp::OpenDocument {
  std::unique_ptr<CQuantoraDoc> doc;
  QPointer<QMdiSubWindow> frame;
};

CQuantoraApp::CQuantoraApp() {
  gApp = this;
  for (int id : {ID_OPEN_CAMERA, ID_OPEN_FILE, ID_FILE_OPEN, ID_APP_ABOUT, ID_LANGUAGE_CHINESE, ID_LANGUAGE_ENGLISH,
                 ID_FILE_NEW, ID_FILE_PRINT_SETUP}) {
    OnCommand(static_cast<uint32_t>(id), [this, id] { ExecuteCommand(id); });
    OnUpdate(static_cast<uint32_t>(id), [this, id](qz::ui::CmdUI& ui) {
      ui.Enable(IsCommandEnabled(id));
      ui.SetCheck(IsCommandChecked(id));
    });
  }
  OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST,
                 [this](uint32_t id) { OpenRecentFile(static_cast<int>(id) - ID_FILE_MRU_FILE1); });
}

CQuantoraApp::~CQuantoraApp() {
  delete frame_;
  documents_.clear();
  if (gApp == this) gApp = nullptr;
}

CQuantoraApp* CQuantoraApp::Instance() { return gApp; }

bool CQuantoraApp::InitInstance(int argc, char** argv) {
  RegisterQuantoraStrings();
  english_ = LoadLanguageSetting();
  // Published to the modules of this process too: the measurement library keeps
  // its own texts and speaks the program's language.
  qz::strings::SetLanguage(english_ ? qz::strings::Language::English : qz::strings::Language::SimplifiedChinese);
  qz::ui::UseQtTranslations(!english_);
  QCoreApplication::setOrganizationName("QZCamera");
  QCoreApplication::setApplicationName("Quantora");
  qz::ui::RegisterPrintStrings();
  recent_.Load();
  frame_ = new CMainFrame;
  frame_->SetApplicationTarget(this);
  frame_->SetOpenDocument([this](const std::string& path) { return OpenDocumentFile(path) != nullptr; });
  if (!frame_->Create()) {
    delete frame_;
    frame_ = nullptr;
    return false;
  }
  ShowRecentFiles();
  // Without a file name nothing is opened (no empty document).
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.empty() || arg[0] == '-') continue;
    if (OpenDocumentFile(arg) == nullptr && !lastOpenFailure_.empty()) ShowError(frame_, lastOpenFailure_);
    break;
  }
  frame_->show();
  return true;
}

int CQuantoraApp::ExitInstance() {
  if (frame_ != nullptr) frame_->close();
  return 0;
}

CQuantoraDoc* CQuantoraApp::OpenDocumentFile(const std::string& given) {
  // Documents are known by their full path (a camera's pseudo path lies in the
  // current folder): a relative name is taken in the current folder.
  std::string path = given;
  if (!path.empty() && path[0] != '/') {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (!error) path = full.lexically_normal().string();
  }
  lastOpenFailure_.clear();
  const QuantoraTemplate* t = TemplateForPath(path);
  if (t == nullptr || frame_ == nullptr) return nullptr;
  std::unique_ptr<CQuantoraDoc> doc = CreateDocument(*t);
  if (doc == nullptr) return nullptr;
  if (!doc->OnOpenDocument(path)) {
    // Pictures and projects tell their failure themselves; a camera's reason
    // is kept for the caller (the device pane has a message of its own).
    lastOpenFailure_ = doc->OpenFailureText();
    return nullptr;
  }
  CQuantoraDoc* shown = ShowDocument(t, std::move(doc));
  // Files the person opened are remembered; a camera's path names no file.
  if (shown != nullptr && (t->kind == DocKind::Image || t->kind == DocKind::Project)) {
    recent_.Add(path);
    ShowRecentFiles();
  }
  return shown;
}

CQuantoraDoc* CQuantoraApp::ShowDocument(const QuantoraTemplate* t, std::unique_ptr<CQuantoraDoc> doc) {
  CQuantoraView* view = nullptr;
  CChildFrame* child = nullptr;
  switch (t->kind) {
    case DocKind::Image:
      view = new CQuantoraImageView(frame_);
      child = new CChildImageFrame;
      break;
    case DocKind::Project:
      view = new CQuantoraProjectView(frame_);
      child = new CChildImageFrame;
      break;
    case DocKind::Camera:
    case DocKind::DirectShowCamera:
      if (Slots().createCameraView) view = Slots().createCameraView(t->resourceId, frame_);
      child = new CChildVideoFrame;
      break;
  }
  if (view == nullptr) {
    delete child;
    return nullptr;
  }
  view->SetDocument(doc.get());
  child->setWidget(view);
  frame_->AddChild(child);
  child->UpdateTitle(QString::fromStdString(doc->Title()));
  QApplication::processEvents();
  view->OnInitialUpdate();
  view->setFocus();
  // The zoom box shows the zoom the document opened at (a project's own), not
  // the one the view had while it was being laid out.
  frame_->SetZoom(view->Zoom());
  auto entry = std::make_unique<OpenDocument>();
  entry->doc = std::move(doc);
  entry->frame = child;
  CQuantoraDoc* result = entry->doc.get();
  QObject::connect(child, &QObject::destroyed, frame_, [this, result] {
    std::erase_if(documents_, [result](const std::unique_ptr<OpenDocument>& d) { return d->doc.get() == result; });
  });
  documents_.push_back(std::move(entry));
  return result;
}

std::unique_ptr<CQuantoraDoc> CQuantoraApp::CreateDocument(const QuantoraTemplate& t) {
  std::unique_ptr<CQuantoraDoc> doc;
  switch (t.kind) {
    case DocKind::Image:
      doc = std::make_unique<CQuantoraImageDoc>();
      break;
    case DocKind::Project:
      doc = std::make_unique<CQuantoraProjectDoc>();
      break;
    case DocKind::Camera:
    case DocKind::DirectShowCamera:
      if (Slots().createCameraDocument) doc.reset(Slots().createCameraDocument(t.resourceId));
      break;
  }
  return doc;
}

CQuantoraDoc* CQuantoraApp::NewDocument(const QuantoraTemplate* t) {
  if (t == nullptr || frame_ == nullptr) return nullptr;
  std::unique_ptr<CQuantoraDoc> doc = CreateDocument(*t);
  if (doc == nullptr) return nullptr;
  // Untitled documents are named after the template and numbered per template:
  // "Image1", "Image2", "Measure Project1".
  const size_t index = static_cast<size_t>(t - Templates().data());
  if (untitled_.size() < Templates().size()) untitled_.resize(Templates().size(), 0);
  doc->SetUntitledName(DocStringField(t->docString, 1) + std::to_string(++untitled_[index]));
  return ShowDocument(t, std::move(doc));
}

CQuantoraDoc* CQuantoraApp::OpenRecentFile(int index) {
  const std::vector<std::string>& entries = recent_.Entries();
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
  const std::string path = entries[static_cast<size_t>(index)];
  if (!QFileInfo::exists(QString::fromStdString(path))) {
    recent_.Remove(path);
    ShowRecentFiles();
    ShowError(frame_, FillIn(Text(IDS_RECENT_FILE_GONE), {path}));
    return nullptr;
  }
  CQuantoraDoc* doc = OpenDocumentFile(path);
  if (doc == nullptr) {
    // The document said why; the entry goes, as the class library's list drops
    // an entry that failed to open.
    if (!lastOpenFailure_.empty()) ShowError(frame_, lastOpenFailure_);
    recent_.Remove(path);
    ShowRecentFiles();
  }
  return doc;
}

void CQuantoraApp::DocumentSaved(const CQuantoraDoc* doc, const std::string& path) {
  if (path.empty()) return;
  if (dynamic_cast<const CQuantoraImageDoc*>(doc) == nullptr && dynamic_cast<const CQuantoraProjectDoc*>(doc) == nullptr) {
    return;
  }
  // Known by the full path, as a file opened is.
  std::string full = path;
  if (full[0] != '/') {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(full, error);
    if (!error) full = absolute.lexically_normal().string();
  }
  recent_.Add(full);
  ShowRecentFiles();
}

void CQuantoraApp::ShowRecentFiles() {
  if (frame_ != nullptr) frame_->SetRecentFiles(Text(IDS_RECENT_DOCUMENTS), recent_.Entries());
}

std::vector<CQuantoraDoc*> CQuantoraApp::Documents() const {
  std::vector<CQuantoraDoc*> docs;
  for (const auto& d : documents_) docs.push_back(d->doc.get());
  return docs;
}

bool CQuantoraApp::ExecuteCommand(int id) {
  switch (id) {
    case ID_OPEN_CAMERA:
      if (Slots().openCameraDialog) Slots().openCameraDialog(frame_);
      return true;
    case ID_OPEN_FILE:
    case ID_FILE_OPEN: {
      auto path = Services().openFile(frame_, Text(IDS_OPEN_FILTER));
      if (!path) return true;
      // A picture or project that cannot be read reports itself; a name no
      // template takes is reported here.
      if (TemplateForPath(*path) == nullptr) ShowError(frame_, Text(IDS_OPEN_FILE_FAILED));
      else if (OpenDocumentFile(*path) == nullptr && !lastOpenFailure_.empty()) ShowError(frame_, lastOpenFailure_);
      return true;
    }
    case ID_APP_ABOUT: {
      CAboutDlg about([this] {
        if (frame_ != nullptr) frame_->ExecuteCommand(ID_HELP_MANUAL);
      }, frame_);
      Services().runDialog(about);
      return true;
    }
    case ID_FILE_NEW: {
      // With several templates the person picks one, as the class library's New does.
      const QuantoraTemplate* chosen = &Templates().front();
      if (Templates().size() > 1) {
        CNewTypeDlg dialog(frame_);
        if (Services().runDialog(dialog) != QDialog::Accepted) return true;
        const int row = dialog.List()->currentRow();
        if (row < 0 || static_cast<size_t>(row) >= Templates().size()) return true;
        chosen = &Templates()[static_cast<size_t>(row)];
      }
      NewDocument(chosen);
      return true;
    }
    case ID_FILE_PRINT_SETUP:
      qz::ui::PrintSetup(frame_);
      return true;
    case ID_LANGUAGE_CHINESE:
      SwitchLanguage(false);
      return true;
    case ID_LANGUAGE_ENGLISH:
      SwitchLanguage(true);
      return true;
    default:
      return false;
  }
}

bool CQuantoraApp::IsCommandChecked(int id) const {
  if (id == ID_LANGUAGE_CHINESE) return !english_;
  if (id == ID_LANGUAGE_ENGLISH) return english_;
  return false;
}

bool CQuantoraApp::IsCommandEnabled(int id) const {
  if (id == ID_OPEN_CAMERA) return static_cast<bool>(Slots().openCameraDialog);
  return true;
}

void CQuantoraApp::SwitchLanguage(bool english) {
  if (english == english_) return;
  // A modal dialog's caller waits for its answer: the program does not end under it.
  if (qz::ui::ModalDialogOpen()) return;
  // This instance ends first: its windows ask about what is not saved while it is
  // the one in front; a window kept open keeps the program, in its language.
  if (!CloseForRestart()) return;
  english_ = english;
  SaveLanguageSetting(english ? 1 : 0);
  Restart();
}

bool CQuantoraApp::CloseForRestart() {
  if (frame_ == nullptr) return true;
  frame_->raise();
  frame_->activateWindow();
  const bool closed = frame_->close();
  // The closed windows' views and documents go now (also those closed before
  // one was kept open), so their cameras are free for the new instance.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return closed;
}

void CQuantoraApp::Restart() {
  ++restarts_;
  if (frame_ != nullptr && frame_->isVisible()) {
    QPointer<CMainFrame> frame(frame_);
    QTimer::singleShot(0, frame_, [frame] {
      if (frame) frame->close();
    });
  }
  Services().startProgram(QCoreApplication::applicationFilePath().toStdString());
}

}  // namespace quantora
