#pragma once

#include "BmpStream.h"

#include <functional>
#include <string>

// Writes a file through Write into a temporary file beside FileName, flushes it to the disk and
// only then renames it over FileName; on any failure the temporary file is removed and an
// existing FileName stays as it was. A symbolic link stays a link: the file it names is replaced.
// An existing file keeps its permissions; a new one gets 0666 less the umask.
// Refuses with "Cannot create file <FileName>" or, when a write falls short, "Stream write error".
void ReplaceFile(const std::string& FileName, const std::function<void(TBmpOutput&)>& Write);
