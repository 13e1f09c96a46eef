/*
 * Keeps the three capture texts (snapshot folder, snapshot format, record folder) behind one
 * mutex, so the user-interface thread can set them while capture threads copy them. The settings
 * file carries them in a fixed order, with the interval and timed values the caller owns.
 * LoadArchiveFile and SaveArchiveFile frame a program's whole file. Loading reads the bytes, hands
 * an ArchiveReader to the caller's load function and tells the user when the file cannot be read
 * or is damaged. Saving builds the archive in memory before replacing the file.
 */
#include "apps/shared/capture_settings.h"

#include <cerrno>
#include <vector>

#include "apps/shared/atomic_file_writer.h"
#include "apps/shared/file_bytes.h"
#include "apps/shared/file_name_text.h"
#include "apps/shared/known_folders.h"
#include "platform/debugout/user_notice.h"
#include "platform/strings/string_table.h"

namespace qz::app {
namespace {

constexpr uint32_t IDS_NOTICE_SETTINGS_DAMAGED = 61750;
constexpr uint32_t IDS_NOTICE_SETTINGS_UNREADABLE = 61751;

// %1 the file; %1 the file, %2 why.
constexpr qz::strings::StringEntry kNoticeStrings[] = {
    {IDS_NOTICE_SETTINGS_DAMAGED,
     "The program's settings file %1 is damaged; the settings that could not be read from it are back at their "
     "defaults.",
     "程序的设置文件 %1 已损坏；无法从中读取的设置已恢复为默认值。"},
    {IDS_NOTICE_SETTINGS_UNREADABLE, "The program's settings file %1 %2; the program uses its default settings.",
     "程序的设置文件 %1 %2；程序将使用默认设置。"},
};
QZ_REGISTER_STRINGS(kNoticeStrings);

}  // namespace

// The documents folder is looked up once, here; both folders start as a copy of it, and
// FixUpCaptureFields refills an emptied folder from this same stored value.
CaptureSettings::CaptureSettings() : mDocumentsFolder(qz::app::DocumentsFolder()) {
  mSnapshotFolder = mDocumentsFolder;
  mRecordFolder = mDocumentsFolder;
}

// Only the texts are locked; the interval belongs to the caller and is clamped outside the lock,
// for example 3 becomes 10.
void CaptureSettings::FixUpCaptureFields(int32_t* interval) {
  {
    std::lock_guard<std::mutex> lock(mTextLock);
    if (mSnapshotFolder.empty()) mSnapshotFolder = mDocumentsFolder;
    if (mRecordFolder.empty()) mRecordFolder = mDocumentsFolder;
    mSnapshotFormat = UsableSnapshotFormat(mSnapshotFormat);
  }
  if (*interval < kMinSnapshotInterval) *interval = kMinSnapshotInterval;
}

// When the read succeeds, its four bytes are consumed whether or not they match, so a caller that
// gets false reads its next field after the magic.
bool CaptureSettings::OtherMagic(ArchiveReader& in, int32_t magic) {
  int32_t found = 0;
  return in.I32(&found) && found != magic;
}

std::string CaptureSettings::SnapshotFolder() const {
  std::lock_guard<std::mutex> lock(mTextLock);
  return mSnapshotFolder;
}

std::string CaptureSettings::SnapshotFormat() const {
  std::lock_guard<std::mutex> lock(mTextLock);
  return mSnapshotFormat;
}

std::string CaptureSettings::RecordFolder() const {
  std::lock_guard<std::mutex> lock(mTextLock);
  return mRecordFolder;
}

void CaptureSettings::SetSnapshotFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mTextLock);
  mSnapshotFolder = folder;
}

void CaptureSettings::SetSnapshotFormat(const std::string& format) {
  std::lock_guard<std::mutex> lock(mTextLock);
  mSnapshotFormat = UsableSnapshotFormat(format);
}

void CaptureSettings::SetRecordFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mTextLock);
  mRecordFolder = folder;
}

// Each getter takes the lock on its own, so the three texts are each consistent but need not come
// from one moment; the order here must match ReadCaptureFields field for field.
void CaptureSettings::WriteCaptureFields(ArchiveWriter& out, int32_t interval, int32_t timed) const {
  out.String(SnapshotFolder());
  out.String(SnapshotFormat());
  out.I32(interval);
  out.I32(timed);
  out.String(RecordFolder());
}

// Each text goes through its setter, so it is locked and the format is filtered through
// UsableSnapshotFormat. interval and timed are written straight into the caller's variables. If
// the file ends after the interval, the folder, the format and that interval are already taken
// when false comes back.
bool CaptureSettings::ReadCaptureFields(ArchiveReader& in, int32_t* interval, int32_t* timed) {
  std::string text;
  if (!in.String(&text)) return false;
  SetSnapshotFolder(text);
  if (!in.String(&text)) return false;
  SetSnapshotFormat(text);
  if (!in.I32(interval) || !in.I32(timed)) return false;
  if (!in.String(&text)) return false;
  SetRecordFolder(text);
  return true;
}

void LoadArchiveFile(const std::string& path, size_t maxBytes, const std::function<bool(ArchiveReader&)>& load) {
  // An empty path returns without a notice, which is what SettingsFilePath gives when there is no
  // app-data folder.
  if (path.empty()) return;
  std::vector<uint8_t> bytes;
  int why = 0;
  if (!ReadFileBytes(path, maxBytes, &bytes, &why)) {
    // No file is the first run; anything else would leave the person's settings
    // unused without a word.
    if (why != ENOENT) {
      // %1 is the path and %2 the reason text for the read error.
      qz::notice::TellUser(qz::strings::FormatString(qz::strings::LoadString(IDS_NOTICE_SETTINGS_UNREADABLE),
                                                     {path, qz::notice::FileRefusalText(why)}));
    }
    return;
  }
  ArchiveReader in(bytes);
  // A false answer keeps whatever load already took; only the notice marks the rest as defaults.
  if (!load(in)) {
    qz::notice::TellUser(
        qz::strings::FormatString(qz::strings::LoadString(IDS_NOTICE_SETTINGS_DAMAGED), {path}));
  }
}

int SaveArchiveFile(const std::string& path, const std::function<void(ArchiveWriter&)>& store) {
  // An empty path returns -1 before store runs, so nothing is built and no file is touched.
  if (path.empty()) return -1;
  ArchiveWriter out;
  store(out);
  // The archive is complete in memory before the write starts, and WriteFileAtomically's result is
  // returned unchanged.
  return WriteFileAtomically(path, out.Data().data(), out.Data().size());
}

std::string AppDataSubfolder(const char* folder, bool create) {
  const std::string base = LocalAppDataFolder();
  if (base.empty()) return {};
  std::string path = base + "/" + folder;
  // Without create, the path is returned whether or not the folder exists.
  if (create && !MakeFolders(path)) return {};
  return path;
}

std::string SettingsFilePath(const char* folder, const char* file, bool create) {
  const std::string path = AppDataSubfolder(folder, create);
  // An empty folder path stays empty rather than becoming "/file".
  return path.empty() ? std::string() : path + "/" + file;
}

}  // namespace qz::app
