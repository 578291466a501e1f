#pragma once

#include <string>
#include <string_view>

// The program's names and texts are UTF-8; Windows' wide calls take and give UTF-16.
std::wstring ToUtf16(std::string_view Text);
std::string ToUtf8(std::wstring_view Text);
