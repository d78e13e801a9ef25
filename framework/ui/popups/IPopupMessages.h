#pragma once
// Implemented by components on a popup's own node (not its children) to hear the popup's life.
// Delivered by the popup manager through the message system, to enabled components only.
#include "framework/messages/IMessageHandler.h"

namespace Wendor {

class IPopupMessages : public virtual IMessageHandler {
public:
    virtual void OnShow() = 0;             // the popup starts to come in
    virtual void OnShown() = 0;            // it rests, interactable
    virtual void OnDismiss() = 0;          // it starts to leave
    virtual void OnHidden() = 0;           // it has left; the node is about to be recycled
    virtual void OnBackButtonClick() = 0;  // the back key, when the popup does not close on it
};

}  // namespace Wendor
