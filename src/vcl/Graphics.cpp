#include "Graphics.h"

void TFont::SetName(const std::string& Value) {
  if (FName != Value) {
    FName = Value;
    Changed();
  }
}

void TFont::SetHeight(int Value) {
  if (FHeight != Value) {
    FHeight = Value;
    Changed();
  }
}

void TFont::SetCharset(TFontCharset Value) {
  if (FCharset != Value) {
    FCharset = Value;
    Changed();
  }
}

void TFont::SetColor(TColor Value) {
  if (FColor != Value) {
    FColor = Value;
    Changed();
  }
}

void TFont::SetStyle(TFontStyles Value) {
  if (FStyle != Value) {
    FStyle = Value;
    Changed();
  }
}

void TFont::Assign(const TFont& Source) {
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
