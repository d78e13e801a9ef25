#pragma once
// Implemented by components of pooled instances that want to know when the template pool made,
// handed out or took back their instance. Only components of the instance's own node hear it,
// and only while enabled on an active node (delivered through MessageSystem).
#include "framework/messages/IMessageHandler.h"

namespace Wendor {

class IPoolItem : public virtual IMessageHandler {
public:
    virtual void OnInstantiatePoolItem() = 0;
    virtual void OnRetrievePoolItem() = 0;
    virtual void OnRecyclePoolItem() = 0;
};

}  // namespace Wendor
