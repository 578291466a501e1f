/*
 * Finds where a path's last component starts, and leaves an extension's case alone.
 */
#include "FileName.h"

std::size_t FileNameStart(const std::string& Path) {
  const auto Separator = Path.find_last_of("\\/:");
  return Separator == std::string::npos ? 0 : Separator + 1;
}

std::string MatchExtensionCase(const std::string& Path, const std::string&) {
  return Path;
}
