#pragma once
// What an item of a SwipePanel implements to hear that it became the centred item, stopped
// being it, or was tapped while centred.
namespace Wendor {

class ISwipePanelItemEvents {
public:
    virtual ~ISwipePanelItemEvents() = default;
    virtual void OnSelected() = 0;
    virtual void OnUnselected() = 0;
    virtual void OnClick() = 0;
};

}  // namespace Wendor
