#pragma once
// The app's way to the platform's run-time permissions: a static wrapper over the platform
// (engine::PermissionPlatform: the desktop's answers, or a scripted one in tests).
//
//   AndroidPermissionsManager::IsPermissionGranted("android.permission.RECORD_AUDIO");
//   AndroidPermissionsManager::RequestPermission({perm}, node()->name());
//       -> later, on the component of the node of that name that is an IPermissionReceiver:
//          OnPermissionGranted / OnPermissionDenied / OnPermissionDeniedAndDontAskAgainChecked
//   AndroidPermissionsManager::ShowSettingsActivity();
//
// The receiver is looked up by node name when the answer arrives (inactive nodes too); an answer
// whose receiver no longer exists is dropped with a warning. Main thread only.
#include <string>
#include <vector>

#include "engine/platform/PermissionPlatform.h"

namespace engine {
class Node;
}

namespace Wendor::AndroidPermissions {

class IPermissionReceiver;

class AndroidPermissionsManager {
public:
    static bool IsPermissionGranted(const std::string& permission);
    // Asks for each permission; each answer goes to the receiver on the node `receiverNodeName`.
    static void RequestPermission(const std::vector<std::string>& permissions,
                                  const std::string& receiverNodeName);
    // Opens the system settings page of the app. False when none could be opened; then
    // LastSettingsMessage() says what the user can do instead.
    static bool ShowSettingsActivity();
    static const std::string& LastSettingsMessage();
    // Why the platform refused, when it knows more than "the user said no".
    static engine::PermissionDenialReason GetDenialReason(const std::string& permission);

    // The receiver component on the first node with this name in the current world, or null.
    static IPermissionReceiver* FindReceiver(const std::string& nodeName);
};

}  // namespace Wendor::AndroidPermissions
