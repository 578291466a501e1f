/*
 * Builds a tree of components from description tables and takes it down again through ownership.
 * ReadComponents sets up the root first, ReadChildren then creates the described components depth
 * first, and Loaded runs once the whole tree stands. The root is passed to each Create call,
 * however deep the component sits. Values reach a component through TPropertyReader, which throws
 * when the described kind is not the one asked for.
 */
#include "Classes.h"

#include "Exception.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner)
    FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner) {
    auto& Siblings = FOwner->FComponents;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
}

void TComponent::DestroyComponents() {
  // Owned components go last-created first, each unhooking itself from this list.
  while (!FComponents.empty())
    delete FComponents.back();
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  for (TComponent* C : FComponents)
    if (C->FName == AName)
      return C;
  return nullptr;
}

void TComponent::SetParentComponent(TComponent*) {}

// The end of the chain of overrides: false from here makes ReadProperties throw.
bool TComponent::ReadProperty(const TPropertyReader&) {
  return false;
}

void TPropertyReader::Expect(TPropertyValue::TKind Kind) const {
  if (FDesc.Value.FKind != Kind)
    InvalidValue();
}

void TPropertyReader::InvalidValue() const {
  throw Exception("Invalid property value of " + FDesc.Name);
}

int TPropertyReader::AsInteger() const {
  Expect(TPropertyValue::TKind::Integer);
  return int(FDesc.Value.FInteger);
}

bool TPropertyReader::AsBoolean() const {
  Expect(TPropertyValue::TKind::Boolean);
  return FDesc.Value.FInteger != 0;
}

const std::string& TPropertyReader::AsString() const {
  Expect(TPropertyValue::TKind::String);
  return FDesc.Value.FString;
}

TNotifyEvent TPropertyReader::AsNotifyEvent() const {
  Expect(TPropertyValue::TKind::Method);
  // The event copies the method but keeps only the root's address, so it must not be called once
  // the root is gone.
  return [Method = FDesc.Value.FMethod, Root = &FRoot](TObject* Sender) { Method(*Root, Sender); };
}

namespace {

void ReadProperties(TComponent& Root, TComponent& Instance,
                    const std::vector<TPropertyDesc>& Properties) {
  for (const TPropertyDesc& Desc : Properties)
    if (!Instance.ReadProperty(TPropertyReader(Desc, Root)))
      throw Exception("Error reading " + Instance.Name.Get() + "." + Desc.Name + ": Property " +
                      Desc.Name + " does not exist");
}

void ReadChildren(TComponent& Root, TComponent& Parent, const std::vector<TComponentDesc>& Children,
                  std::vector<TComponent*>& Created) {
  for (const TComponentDesc& Desc : Children) {
    TComponent* Instance = Desc.Create(&Root);
    Created.push_back(Instance);
    Instance->Name = Desc.Name;
    Desc.Bind(Root, *Instance);
    // The parent comes before the properties, since some, such as a tab order, have no effect
    // without one.
    Instance->SetParentComponent(&Parent);
    ReadProperties(Root, *Instance, Desc.Properties);
    ReadChildren(Root, *Instance, Desc.Children, Created);
  }
}

} // namespace

void ReadComponents(TComponent& Root, const std::string& RootName,
                    const std::vector<TPropertyDesc>& Properties,
                    const std::vector<TComponentDesc>& Components) {
  Root.Name = RootName;
  ReadProperties(Root, Root, Properties);
  std::vector<TComponent*> Created;
  ReadChildren(Root, Root, Components, Created);
  // Parents were recorded before their children, so they are told first; the root comes last.
  for (TComponent* Instance : Created)
    Instance->Loaded();
  Root.Loaded();
}
