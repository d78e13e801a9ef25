#pragma once
// Something that may take the device's back key before the navigator does. The navigator asks
// its handler (the popup manager) first on every back key press and runs its own back handling
// only when this returns false.
namespace Wendor {

class IBackKeyHandler {
public:
    virtual ~IBackKeyHandler() = default;
    virtual bool OnBackButtonClick() = 0;  // true: consumed
};

}  // namespace Wendor
