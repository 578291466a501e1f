#pragma once

#include "BmpStream.h"

#include <functional>
#include <string>

// Writes a file through Write, keeping the file the user chose; each platform's home (posix/,
// win32/) keeps what its files have. Write may be called twice, once to count the bytes.
// Refuses with "Cannot create file <FileName>" or, when a write falls short, "Stream write error".
//
// POSIX keeps the file's links, owner, group, mode and extended attributes:
// - A file that a new one can fully stand in for (one link, an owner, group, mode and attributes
//   that can all be given to a new file in its folder), and a file that does not exist yet, is
//   written into a temporary file beside it, flushed to the disk and only then renamed over it;
//   on any failure the temporary file is removed and the old file stays as it was.
// - Any other file (its folder is not writable, it has several links, its owner or an attribute
//   cannot be kept) is written in place: the space is reserved first, so that a full disk fails
//   before the first byte changes, then the bytes are written, cut to their length and flushed.
// - Devices and pipes are written in place; a pipe without a reader is refused, never waited on.
// - A symbolic link stays a link: the file it names is written by the same rules. A new file gets
//   0666 less the umask.
//
// Windows keeps the file's links, creation time, ACL, attributes and named streams:
// - A file with one link, and a new file, is written into a hidden temporary file beside it that
//   is marked for deletion, so that ending the program leaves nothing; flushed; unmarked; then put
//   in place by ReplaceFileW over an existing file (its attributes set again where the system
//   dropped them) or MoveFileExW for a new one. A save ended between the unmarking and the rename
//   leaves the hidden file, which the next save in that folder removes.
// - A file with several links, or in a folder that refuses new files, is written in place as on
//   POSIX.
// - A read-only file, a folder, a device name ("CON", "COM1.bmp") and a file another program
//   holds without sharing are refused. Links are followed to the file they name.
void ReplaceFile(const std::string& FileName, const std::function<void(TBmpOutput&)>& Write);
