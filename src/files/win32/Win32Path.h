#pragma once

#include <string>

// Names as Windows' wide calls take them; the program's own names stay UTF-8.

// The UTF-16 name for FileName, in the long form when its full name is too long for MAX_PATH.
std::wstring Win32Path(const std::string& FileName);
// The long form of the full name FullPath: "\\?\C:\..." or "\\?\UNC\server\share\...". A name
// already in that form stays as it is.
std::wstring LongPathForm(const std::wstring& FullPath);
// Whether FileName's last component names one of Windows' devices ("CON", "nul", "COM1.bmp"),
// which a file of that name can never be.
bool IsReservedDeviceName(const std::string& FileName);
