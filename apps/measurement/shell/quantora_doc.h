#pragma once
// Documents of the measurement program: CQuantoraDoc is the common base (a path,
// a title and the modified flag); CQuantoraImageDoc holds a still picture and
// CQuantoraProjectDoc a measuring project (picture, unit, zoom and the pens'
// records).
#include <QImage>

#include <string>
#include <vector>

#include "apps/measurement/unit.h"
#include "measure/measure_records.h"

namespace quantora {

class CQuantoraDoc {
 public:
  CQuantoraDoc() = default;
  virtual ~CQuantoraDoc() = default;
  CQuantoraDoc(const CQuantoraDoc&) = delete;
  CQuantoraDoc& operator=(const CQuantoraDoc&) = delete;

  // The standard open: remembers the path. Derived documents read the file.
  virtual bool OnOpenDocument(const std::string& path);

  const std::string& PathName() const { return path_; }
  void SetPathName(const std::string& path) { path_ = path; }
  // The file name of the path (the document's title); a new document without a
  // path has the name New gave it ("Image1").
  std::string Title() const;
  void SetUntitledName(const std::string& name) { untitled_ = name; }
  // Why the last OnOpenDocument failed, in the interface language; empty when
  // the document told the person itself (or nothing is known).
  virtual std::string OpenFailureText() const { return std::string(); }
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }

 private:
  std::string path_;
  std::string untitled_;
  bool modified_ = false;
};

// A picture may take at most this many bytes once decoded (32 bits a pixel): a
// file whose header declares more is refused before anything is allocated.
constexpr int kPictureAllocationLimitMb = 1024;

// BMP, JPEG or PNG into a 32-bit picture; false (out untouched) when the file
// cannot be read or would pass the allocation limit.
bool LoadPicture(const std::string& path, QImage* out);

class CQuantoraImageDoc : public CQuantoraDoc {
 public:
  // The standard open, then the picture; a failure shows message 6.
  bool OnOpenDocument(const std::string& path) override;
  QImage& Picture() { return picture_; }

 private:
  QImage picture_;
};

class CQuantoraProjectDoc : public CQuantoraDoc {
 public:
  ~CQuantoraProjectDoc() override;
  // The standard open, then the project file; a failure shows message 6.
  bool OnOpenDocument(const std::string& path) override;

  QImage& Picture() { return picture_; }
  CUnit& Unit() { return unit_; }
  int Zoom() const { return zoom_; }
  void SetZoom(int zoom) { zoom_ = zoom; }
  // Owned records, each with its own Lines and Points arrays (new[]).
  std::vector<tMeasureOut*>& Records() { return records_; }
  // A deep copy of a record appended to the list.
  void AddRecord(const tMeasureOut& record);

 private:
  QImage picture_;
  std::vector<tMeasureOut*> records_;
  CUnit unit_;
  int zoom_ = 100;
};

}  // namespace quantora
