/*
 * Each font setter hands its field and the new value to Update, while Assign writes the five
 * fields itself and ends in a single Changed call.
 */
#include "Graphics.h"

void TFont::SetName(const std::string& Value) {
  Update(FName, Value);
}

void TFont::SetHeight(int Value) {
  Update(FHeight, Value);
}

void TFont::SetCharset(TFontCharset Value) {
  Update(FCharset, Value);
}

void TFont::SetColor(TColor Value) {
  Update(FColor, Value);
}

void TFont::SetStyle(TFontStyles Value) {
  Update(FStyle, Value);
}

void TFont::Assign(const TFont& Source) {
  // Equal fonts, or a font assigned to itself, stop here without a Changed call.
  if (*this == Source)
    return;
  FName = Source.FName;
  FHeight = Source.FHeight;
  FCharset = Source.FCharset;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  Changed();
}

bool TFont::operator==(const TFont& Other) const {
  return FName == Other.FName && FHeight == Other.FHeight && FCharset == Other.FCharset &&
         FColor == Other.FColor && FStyle == Other.FStyle;
}
