#pragma once
// A component that receives the platform's answer to a permission request (see
// AndroidPermissionsManager::RequestPermission): one of the three operations, with the name of
// the permission.
#include <string>

namespace Wendor::AndroidPermissions {

class IPermissionReceiver {
public:
    virtual ~IPermissionReceiver() = default;
    virtual void OnPermissionGranted(const std::string& permission) = 0;
    virtual void OnPermissionDenied(const std::string& permission) = 0;
    virtual void OnPermissionDeniedAndDontAskAgainChecked(const std::string& permission) = 0;
};

}  // namespace Wendor::AndroidPermissions
