/*
 * Opens and fills the program's documents. The base open records the path and clears the modified
 * flag. The picture document then decodes its file into a 32-bit picture through LoadPicture. The
 * project document reads picture, unit, zoom and records through the loadProjectFile slot. Each
 * derived open runs the base open first, so the path is already set when reading fails; a failure
 * shows IDS_OPEN_FILE_FAILED with a null parent and returns false.
 */
#include "apps/measurement/shell/quantora_doc.h"

#include <QFileInfo>
#include <QImageReader>

#include <cstring>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/measurement/shell/view_slots.h"
#include "apps/shared/regular_qfile.h"

namespace quantora {

bool CQuantoraDoc::OnOpenDocument(const std::string& path) {
  path_ = path;
  modified_ = false;
  return true;
}

std::string CQuantoraDoc::Title() const {
  // A document with no path shows the name New gave it through SetUntitledName; empty when none
  // was set.
  if (path_.empty()) return untitled_;
  return QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
}

bool LoadPicture(const std::string& path, QImage* out) {
  QFile file;
  // The byte cap given to the file open is the same limit in bytes: 1024 << 20 = 1073741824.
  if (!qz::app::OpenRegularQFile(path, uint64_t{kPictureAllocationLimitMb} << 20, &file)) return false;
  QImageReader reader(&file);
  reader.setAllocationLimit(kPictureAllocationLimitMb);
  // The header's size is checked first, so a forged size costs nothing.
  QSize declared = reader.size();
  // Example: a header declaring 20000 x 20000 gives 20000 * 20000 * 4 = 1600000000 bytes, above
  // 1073741824, so it is refused before read(); 64-bit arithmetic keeps the product from
  // overflowing.
  if (declared.isValid() &&
      static_cast<int64_t>(declared.width()) * declared.height() * 4 > (int64_t{kPictureAllocationLimitMb} << 20)) {
    return false;
  }
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) return false;
  *out = picture.convertToFormat(QImage::Format_RGB32);
  return !out->isNull();
}

bool CQuantoraImageDoc::OnOpenDocument(const std::string& path) {
  if (!CQuantoraDoc::OnOpenDocument(path)) return false;
  if (!LoadPicture(path, &picture_)) {
    ShowError(nullptr, Text(IDS_OPEN_FILE_FAILED));
    return false;
  }
  return true;
}

CQuantoraProjectDoc::~CQuantoraProjectDoc() { FreeMeasureRecords(&records_); }

bool CQuantoraProjectDoc::OnOpenDocument(const std::string& path) {
  if (!CQuantoraDoc::OnOpenDocument(path)) return false;
  // Records of an earlier open are freed first, so a reopen does not keep them; they are freed
  // again when the load fails.
  FreeMeasureRecords(&records_);
  const auto& load = Slots().loadProjectFile;
  if (!load || !load(path, &picture_, &unit_, &zoom_, &records_)) {
    FreeMeasureRecords(&records_);
    ShowError(nullptr, Text(IDS_OPEN_FILE_FAILED));
    return false;
  }
  if (!picture_.isNull()) picture_ = picture_.convertToFormat(QImage::Format_RGB32);
  return true;
}

void CQuantoraProjectDoc::AddRecord(const tMeasureOut& record) {
  auto* copy = new tMeasureOut(record);
  // The struct copy shares the source's arrays; the pointers are cleared so the copy only ever
  // holds arrays it allocated itself, which FreeMeasureRecords frees.
  copy->Lines = nullptr;
  copy->Points = nullptr;
  if (record.LineCount > 0 && record.Lines != nullptr) {
    copy->Lines = new MeasureResultLine[record.LineCount];
    std::memcpy(copy->Lines, record.Lines, sizeof(MeasureResultLine) * record.LineCount);
  } else {
    // A count with no array is zeroed so count and pointer always agree.
    copy->LineCount = 0;
  }
  if (record.PointCount > 0 && record.Points != nullptr) {
    copy->Points = new MeasurePoint[record.PointCount];
    std::memcpy(copy->Points, record.Points, sizeof(MeasurePoint) * record.PointCount);
  } else {
    copy->PointCount = 0;
  }
  records_.push_back(copy);
}

}  // namespace quantora
