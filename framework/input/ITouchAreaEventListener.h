#pragma once
// What a component implements to receive the events of the touch areas it listens to.
namespace Wendor {

class TouchArea;
class TouchAreaEventArgs;

class ITouchAreaEventListener {
public:
    virtual ~ITouchAreaEventListener() = default;
    virtual void OnAreaTouched(TouchArea* area, TouchAreaEventArgs& e) = 0;
};

}  // namespace Wendor
