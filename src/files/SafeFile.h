#pragma once

#include "BmpStream.h"

#include <functional>
#include <string>

// Writes a file through Write, keeping the file the user chose: its links, owner, group, mode and
// extended attributes.
// - A file that a new one can fully stand in for (one link, an owner, group, mode and attributes
//   that can all be given to a new file in its folder), and a file that does not exist yet, is
//   written into a temporary file beside it, flushed to the disk and only then renamed over it;
//   on any failure the temporary file is removed and the old file stays as it was.
// - Any other file (its folder is not writable, it has several links, its owner or an attribute
//   cannot be kept) is written in place: the space is reserved first, so that a full disk fails
//   before the first byte changes, then the bytes are written, cut to their length and flushed.
// - Devices and pipes are written in place; a pipe without a reader is refused, never waited on.
// A symbolic link stays a link: the file it names is written by the same rules. Write may be
// called twice, once to count the bytes. A new file gets 0666 less the umask.
// Refuses with "Cannot create file <FileName>" or, when a write falls short, "Stream write error".
void ReplaceFile(const std::string& FileName, const std::function<void(TBmpOutput&)>& Write);
