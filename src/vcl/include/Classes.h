#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The root of every class of the component layer.
class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A field-like accessor that runs its owner's getter and setter, so that code reads
// `Button2->Enabled = true` while the control still hears about the change.
template <class TOwner, class T, auto Getter, auto Setter> class TProperty {
public:
  explicit TProperty(TOwner* Owner) noexcept : FOwner(Owner) {}
  TProperty(const TProperty&) = delete;

  T Get() const { return (FOwner->*Getter)(); }
  operator T() const { return Get(); }
  TProperty& operator=(const T& Value) {
    (FOwner->*Setter)(Value);
    return *this;
  }
  TProperty& operator=(const TProperty& Other) { return *this = Other.Get(); }

  friend bool operator==(const TProperty& Property, const T& Value) {
    return Property.Get() == Value;
  }

private:
  TOwner* FOwner;
};

class TComponent;
class TPropertyReader;

// One value of a form description: a number, a truth value, a UTF-8 text, an enumeration
// constant, or a method of the form that an event is bound to.
class TPropertyValue {
public:
  enum class TKind { Integer, Boolean, String, Enumeration, Method };
  using TMethod = std::function<void(TComponent& Root, TObject* Sender)>;

  TPropertyValue(int Value) : FKind(TKind::Integer), FInteger(Value) {}
  TPropertyValue(bool Value) : FKind(TKind::Boolean), FInteger(Value) {}
  TPropertyValue(const char* Utf8) : FKind(TKind::String), FString(Utf8) {}
  template <class E>
  requires std::is_enum_v<E> TPropertyValue(E Value)
      : FKind(TKind::Enumeration), FInteger(static_cast<long long>(Value)), FEnumTag(&EnumTag<E>) {}
  template <class TRoot>
  TPropertyValue(void (TRoot::*Handler)(TObject*))
      : FKind(TKind::Method), FMethod([Handler](TComponent& Root, TObject* Sender) {
          (dynamic_cast<TRoot&>(Root).*Handler)(Sender);
        }) {}

  TKind Kind() const noexcept { return FKind; }

private:
  friend class TPropertyReader;
  template <class E> static constexpr char EnumTag = 0;

  TKind FKind;
  long long FInteger = 0;
  std::string FString;
  const void* FEnumTag = nullptr;
  TMethod FMethod;
};

struct TPropertyDesc {
  std::string Name; // "Left", or "Font.Height" for a property of a property
  TPropertyValue Value;
};

// One component of a form description: its name, the form's field that holds it (which also
// gives its class), its properties in reading order, and the components it parents.
struct TComponentDesc {
  template <class TRoot, class TClass>
  TComponentDesc(std::string AName, TClass* TRoot::*Field, std::vector<TPropertyDesc> AProperties,
                 std::vector<TComponentDesc> AChildren = {})
      : Name(std::move(AName)),
        Create([](TComponent* Owner) -> TComponent* { return new TClass(Owner); }),
        Bind([Field](TComponent& Root, TComponent& Instance) {
          dynamic_cast<TRoot&>(Root).*Field = &dynamic_cast<TClass&>(Instance);
        }),
        Properties(std::move(AProperties)), Children(std::move(AChildren)) {}

  std::string Name;
  std::function<TComponent*(TComponent* Owner)> Create;
  std::function<void(TComponent& Root, TComponent& Instance)> Bind;
  std::vector<TPropertyDesc> Properties;
  std::vector<TComponentDesc> Children;
};

// What a component reads while it is being loaded from a description.
class TPropertyReader {
public:
  TPropertyReader(const TPropertyDesc& Desc, TComponent& Root) : FDesc(Desc), FRoot(Root) {}

  const std::string& Name() const noexcept { return FDesc.Name; }
  int AsInteger() const;
  bool AsBoolean() const;
  const std::string& AsString() const;
  template <class E> E AsEnum() const {
    Expect(TPropertyValue::TKind::Enumeration);
    if (FDesc.Value.FEnumTag != &TPropertyValue::EnumTag<E>)
      InvalidValue();
    return static_cast<E>(FDesc.Value.FInteger);
  }
  // The method bound to the form being loaded.
  TNotifyEvent AsNotifyEvent() const;

private:
  void Expect(TPropertyValue::TKind Kind) const;
  [[noreturn]] void InvalidValue() const;

  const TPropertyDesc& FDesc;
  TComponent& FRoot;
};

// A component owns the components created with it as their owner and destroys them with itself.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const noexcept { return FOwner; }
  int ComponentCount() const noexcept { return int(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(Index); }
  TComponent* FindComponent(const std::string& AName) const;
  // Destroys every owned component, last created first.
  void DestroyComponents();

  const std::string& GetName() const noexcept { return FName; }
  virtual void SetName(const std::string& Value) { FName = Value; }
  TProperty<TComponent, std::string, &TComponent::GetName, &TComponent::SetName> Name{this};

  // Called by the reader: makes Value the component's visual container; plain components have none.
  virtual void SetParentComponent(TComponent* Value);
  // Takes one property of a description; false when the component has no such property.
  virtual bool ReadProperty(const TPropertyReader& Reader);
  // Called once every component of a description has been created and has read its properties.
  virtual void Loaded() {}

private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
  std::string FName;
};

// Gives Root the name and properties, then creates, binds and loads each described component,
// owned by Root and parented as the description nests them; then tells each, Root last, it is
// loaded.
void ReadComponents(TComponent& Root, const std::string& RootName,
                    const std::vector<TPropertyDesc>& Properties,
                    const std::vector<TComponentDesc>& Components);
