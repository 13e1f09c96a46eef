#include "apps/viewer/viewer_api.h"

#include <filesystem>

namespace qzcameraapp {
namespace {
qz::app::QzCameraApi& Table() {
  static qz::app::QzCameraApi api;
  return api;
}
}  // namespace

const qz::app::QzCameraApi& Api() { return Table(); }

bool BindApi(QZCameraGetProcFn getProc, std::string* message) {
  return qz::app::BindQzCameraApi(getProc, &Table(), message);
}

bool LoadApi(std::string* message) {
  // The program's own folder first, as the library is looked for beside a
  // program on the system it comes from; then the library folder of an
  // installed program (bin/../lib); then the usual search path.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const std::filesystem::path& folder : {self.parent_path(), self.parent_path().parent_path() / "lib"}) {
      const std::filesystem::path candidate = folder / qz::app::kQzCameraDllName;
      if (std::filesystem::exists(candidate, ec) &&
          qz::app::LoadQzCameraApi(&Table(), message, candidate.string().c_str())) {
        return true;
      }
    }
  }
  return qz::app::LoadQzCameraApi(&Table(), message);
}

}  // namespace qzcameraapp
