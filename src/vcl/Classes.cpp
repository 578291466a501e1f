#include "Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner)
    FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go last-created first, each unhooking itself from this list.
  while (!FComponents.empty())
    delete FComponents.back();
  if (FOwner) {
    auto& Siblings = FOwner->FComponents;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  for (TComponent* C : FComponents)
    if (C->Name == AName)
      return C;
  return nullptr;
}
