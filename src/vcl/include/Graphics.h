#pragma once

#include "Classes.h"

#include <cstdint>
#include <functional>
#include <string>

// A colour: 0x00BBGGRR for a fixed colour, or one of the system's colours, which follow the
// desktop.
enum TColor : std::uint32_t {
  clBlack = 0x000000,
  clWhite = 0xFFFFFF,
  clWindowText = 0x80000008,
  clBtnFace = 0x8000000F,
  clBtnShadow = 0x80000010,
  clBtnHighlight = 0x80000014,
};

// A set of font styles, one bit each; TFontStyles{} is the empty set.
enum TFontStyles : unsigned {
  fsBold = 1,
  fsItalic = 2,
  fsUnderline = 4,
  fsStrikeOut = 8,
};

enum TFontCharset : std::uint8_t {
  ANSI_CHARSET = 0,
  DEFAULT_CHARSET = 1,
};

// A font as the controls describe it. Height, of either sign, is the character height in pixels
// without the internal leading; 0 keeps the desktop's size.
class TFont : public TObject {
public:
  const std::string& GetName() const noexcept { return FName; }
  void SetName(const std::string& Value);
  int GetHeight() const noexcept { return FHeight; }
  void SetHeight(int Value);
  TFontCharset GetCharset() const noexcept { return FCharset; }
  void SetCharset(TFontCharset Value);
  TColor GetColor() const noexcept { return FColor; }
  void SetColor(TColor Value);
  TFontStyles GetStyle() const noexcept { return FStyle; }
  void SetStyle(TFontStyles Value);

  TProperty<TFont, std::string, &TFont::GetName, &TFont::SetName> Name{this};
  TProperty<TFont, int, &TFont::GetHeight, &TFont::SetHeight> Height{this};
  TProperty<TFont, TFontCharset, &TFont::GetCharset, &TFont::SetCharset> Charset{this};
  TProperty<TFont, TColor, &TFont::GetColor, &TFont::SetColor> Color{this};
  TProperty<TFont, TFontStyles, &TFont::GetStyle, &TFont::SetStyle> Style{this};

  // Takes every attribute of Source, with one change notice.
  void Assign(const TFont& Source);
  bool operator==(const TFont& Other) const;

  std::function<void()> OnChange;

private:
  void Changed() {
    if (OnChange)
      OnChange();
  }
  // Every setter: store the value and tell the holder, only when it differs.
  template <class T> void Update(T& Field, const T& Value) {
    if (Field != Value) {
      Field = Value;
      Changed();
    }
  }

  std::string FName;
  int FHeight = 0;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TColor FColor = clWindowText;
  TFontStyles FStyle{};
};
