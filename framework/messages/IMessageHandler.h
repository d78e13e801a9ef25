#pragma once
// Marker of the interfaces that the message system delivers to. A message interface derives from
// it (virtually, so a component may implement several) and is implemented by components:
//
//   class IPoolItem : public virtual IMessageHandler { public: virtual void OnRecyclePoolItem() = 0; };
//   class Row : public engine::Component, public IPoolItem { ... };
namespace Wendor {

class IMessageHandler {
public:
    virtual ~IMessageHandler() = default;
};

}  // namespace Wendor
