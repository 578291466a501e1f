#pragma once

#include <string>

// The file to open for Path, a name that a file dialog confirmed with the default extension
// Extension: Path itself when it exists or does not end in "." and Extension in any case, else the
// one existing file in its folder whose name differs from it only in the case of its extension.
// With no such file, or more than one, Path stays as it is.
std::string MatchExtensionCase(const std::string& Path, const std::string& Extension);
