#pragma once
// Offered the device back key before the current sub-scene sees it. The popup manager implements
// it and registers itself with SubSceneManager::SetBackKeyHandler; returning true means the key
// was used (a popup closed or took it) and the screens must not react.
namespace Wendor {

class IBackKeyHandler {
public:
    virtual ~IBackKeyHandler() = default;
    virtual bool OnBackButtonClick() = 0;
};

}  // namespace Wendor
