/*
 * Finds where a path's last component starts and, for a name that does not exist, scans its folder
 * for a single entry with the same stem and an extension equal but for case.
 */
#include "FileName.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

bool SameIgnoringCase(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) ==
                  std::tolower(static_cast<unsigned char>(Y));
         });
}

} // namespace

std::size_t FileNameStart(const std::string& Path) {
  const auto Slash = Path.rfind('/');
  return Slash == std::string::npos ? 0 : Slash + 1;
}

std::string MatchExtensionCase(const std::string& Path, const std::string& Extension) {
  namespace fs = std::filesystem;
  const fs::path Name(Path);
  const std::string Wanted = "." + Extension;
  const std::string Own = Name.extension().string();
  std::error_code Error;
  // The link itself is examined, not its target, so a dangling symbolic link counts as existing.
  if (Extension.empty() || !SameIgnoringCase(Own, Wanted) ||
      fs::exists(fs::symlink_status(Name, Error)))
    return Path;
  const fs::path Stem = Name.stem();
  const fs::path Folder = Name.has_parent_path() ? Name.parent_path() : fs::path(".");
  std::string Found;
  int Count = 0;
  for (fs::directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error)) {
    const fs::path Candidate = It->path().filename();
    if (Candidate.stem() == Stem && SameIgnoringCase(Candidate.extension().string(), Wanted)) {
      ++Count;
      // Joined to the parent as given, not to Folder, so a bare name gains no "./".
      Found = (Name.parent_path() / Candidate).string();
    }
  }
  // For a missing a.BMP, a lone a.bmp is returned; a.bmp beside a.Bmp makes Count 2 and gives
  // a.BMP back.
  return Count == 1 ? Found : Path;
}
