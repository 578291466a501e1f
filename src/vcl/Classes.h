#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The root of every class of the component layer.
class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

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

  std::string Name;

private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};
