#include "FontFaces.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

// Windows' Ming and Hei faces of Traditional Chinese, as likely to be installed as not.
constexpr const wchar_t* StandInFaces[] = {L"PMingLiU", L"MingLiU", L"Microsoft JhengHei"};

// A memory device context, for measuring fonts without a window.
class TMeasuringDc {
public:
  TMeasuringDc() : FDc(CreateCompatibleDC(nullptr)) {}
  ~TMeasuringDc() {
    if (FDc)
      DeleteDC(FDc);
  }
  TMeasuringDc(const TMeasuringDc&) = delete;
  TMeasuringDc& operator=(const TMeasuringDc&) = delete;
  HDC Get() const noexcept { return FDc; }

private:
  HDC FDc;
};

// The characters that need a glyph: line breaks and other controls draw none.
std::wstring Visible(const std::wstring& Text) {
  std::wstring Result;
  for (wchar_t C : Text)
    if (C >= L' ')
      Result += C;
  return Result;
}

// What Windows makes of Description: whether its face has a glyph for every character of Text,
// and the face's name. A missing face is silently replaced by another, which GetTextFaceW names.
bool Draws(HDC Dc, const LOGFONTW& Description, const std::wstring& Text, std::wstring* Face) {
  const HFONT Font = CreateFontIndirectW(&Description);
  if (!Font)
    return false;
  const HGDIOBJ Old = SelectObject(Dc, Font);
  if (Face) {
    wchar_t Name[LF_FACESIZE]{};
    *Face = GetTextFaceW(Dc, LF_FACESIZE, Name) ? Name : L"";
  }
  std::vector<WORD> Glyphs(Text.size());
  bool All = GetGlyphIndicesW(Dc, Text.c_str(), int(Text.size()), Glyphs.data(),
                              GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
  for (WORD Glyph : Glyphs)
    All = All && Glyph != 0xFFFF;
  SelectObject(Dc, Old);
  DeleteObject(Font);
  return All;
}

LOGFONTW WithFace(LOGFONTW Description, const wchar_t* Face) {
  wcsncpy(Description.lfFaceName, Face, LF_FACESIZE - 1);
  Description.lfFaceName[LF_FACESIZE - 1] = 0;
  return Description;
}

// Description with Face, when Windows gives that face itself and it draws Text. The asked-for
// character set is kept when the face has it.
bool StandIn(HDC Dc, const LOGFONTW& Description, const wchar_t* Face, const std::wstring& Text,
             LOGFONTW& Result) {
  for (BYTE Charset : {Description.lfCharSet, BYTE(DEFAULT_CHARSET)}) {
    LOGFONTW Candidate = WithFace(Description, Face);
    Candidate.lfCharSet = Charset;
    std::wstring Given;
    if (Draws(Dc, Candidate, Text, &Given) && _wcsicmp(Given.c_str(), Face) == 0) {
      Result = Candidate;
      return true;
    }
  }
  return false;
}

// Every installed face's name once, in Windows' order; the vertical ("@") faces left out.
std::vector<std::wstring> InstalledFaces(HDC Dc) {
  std::vector<std::wstring> Faces;
  LOGFONTW All{};
  All.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(
      Dc, &All,
      [](const LOGFONTW* Font, const TEXTMETRICW*, DWORD, LPARAM Data) -> int {
        auto& Found = *reinterpret_cast<std::vector<std::wstring>*>(Data);
        const std::wstring Name = Font->lfFaceName;
        if (!Name.empty() && Name[0] != L'@' &&
            std::find(Found.begin(), Found.end(), Name) == Found.end())
          Found.push_back(Name);
        return 1;
      },
      reinterpret_cast<LPARAM>(&Faces), 0);
  return Faces;
}

} // namespace

LOGFONTW FontThatDraws(const LOGFONTW& Description, const std::wstring& Text) {
  const std::wstring Needed = Visible(Text);
  if (Needed.empty())
    return Description;
  TMeasuringDc Dc;
  if (!Dc.Get() || Draws(Dc.Get(), Description, Needed, nullptr))
    return Description;
  LOGFONTW Result;
  for (const wchar_t* Face : StandInFaces)
    if (StandIn(Dc.Get(), Description, Face, Needed, Result))
      return Result;
  for (const std::wstring& Face : InstalledFaces(Dc.Get()))
    if (StandIn(Dc.Get(), Description, Face.c_str(), Needed, Result))
      return Result;
  return Description;
}
