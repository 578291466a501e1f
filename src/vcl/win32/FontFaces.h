#pragma once

// The face a control's text is drawn in, where the face the form asks for lacks its characters.

#include <windows.h>

#include <string>

// Description as given when the face it names (or the face Windows maps that name to) has a glyph
// for every character of Text. Otherwise Description with the face of the first stand-in that has
// them all: PMingLiU, MingLiU, Microsoft JhengHei, then any installed face. Only the face changes,
// never the height or the style; with no face that has them, Description as given.
LOGFONTW FontThatDraws(const LOGFONTW& Description, const std::wstring& Text);
