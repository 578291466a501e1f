#pragma once

#include <cstddef>
#include <string>

// The file-name rules of the platform; each has its home in posix/ or win32/.

// Where the last component of Path starts: after the last "/" on POSIX, after the last "\", "/"
// or drive ":" on Windows.
std::size_t FileNameStart(const std::string& Path);

// The file to open for Path, a name that a file dialog confirmed with the default extension
// Extension: Path itself when it exists or does not end in "." and Extension in any case, else the
// one existing file in its folder whose name differs from it only in the case of its extension.
// With no such file, or more than one, Path stays as it is. Windows' names ignore case, so there
// Path always stays.
std::string MatchExtensionCase(const std::string& Path, const std::string& Extension);
