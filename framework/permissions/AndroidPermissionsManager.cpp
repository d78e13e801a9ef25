/*
 * Forwards permission questions to the current platform object and routes its answers back to a
 * component. RequestPermission stores only the receiver's node name; when an answer comes,
 * FindReceiver searches the world's trees for it through FindIn. The text about the settings page
 * lives in one string shared by ShowSettingsActivity and LastSettingsMessage.
 */
#include "framework/permissions/AndroidPermissionsManager.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "framework/permissions/IPermissionReceiver.h"

namespace Wendor::AndroidPermissions {
namespace {

std::string& SettingsMessage() {
    static std::string message;
    return message;
}

// Depth first, parent before children. A node marked for destruction hides its whole subtree, and
// a node with the right name but no receiver does not end the search.
IPermissionReceiver* FindIn(engine::Node* n, const std::string& name) {
    if (n->IsDestroyRequested()) return nullptr;
    if (n->name() == name)
        for (const auto& c : n->components())
            if (auto* r = dynamic_cast<IPermissionReceiver*>(c.get())) return r;
    for (int i = 0; i < n->childCount(); ++i)
        if (auto* r = FindIn(n->GetChild(i), name)) return r;
    return nullptr;
}

}  // namespace

bool AndroidPermissionsManager::IsPermissionGranted(const std::string& permission) {
    return engine::PermissionPlatform::Current().IsGranted(permission);
}

void AndroidPermissionsManager::RequestPermission(const std::vector<std::string>& permissions,
                                                  const std::string& receiverNodeName) {
    for (const std::string& permission : permissions) {
        // The callback copies both strings, since the answer may arrive after the caller's own are
        // gone. Each permission is its own request, so three names lead to three separate lookups.
        engine::PermissionPlatform::Current().Request(
            permission, [permission, receiverNodeName](engine::PermissionAnswer answer) {
                IPermissionReceiver* receiver = FindReceiver(receiverNodeName);
                if (!receiver) {
                    engine::Log::Warning("AndroidPermissionsManager: no receiver '" +
                                         receiverNodeName + "' for the answer on " + permission);
                    return;
                }
                switch (answer) {
                    case engine::PermissionAnswer::Granted:
                        receiver->OnPermissionGranted(permission);
                        break;
                    case engine::PermissionAnswer::Denied:
                        receiver->OnPermissionDenied(permission);
                        break;
                    case engine::PermissionAnswer::DeniedForever:
                        receiver->OnPermissionDeniedAndDontAskAgainChecked(permission);
                        break;
                }
            });
    }
}

bool AndroidPermissionsManager::ShowSettingsActivity() {
    // Cleared first so that text from an earlier call cannot remain. LastSettingsMessage returns a
    // reference to this same string, so a caller who needs the old text must copy it.
    SettingsMessage().clear();
    return engine::PermissionPlatform::Current().ShowSettings(SettingsMessage());
}

const std::string& AndroidPermissionsManager::LastSettingsMessage() { return SettingsMessage(); }

engine::PermissionDenialReason AndroidPermissionsManager::GetDenialReason(
    const std::string& permission) {
    return engine::PermissionPlatform::Current().DenialReason(permission);
}

IPermissionReceiver* AndroidPermissionsManager::FindReceiver(const std::string& nodeName) {
    engine::World* world = engine::World::Current();
    if (!world) return nullptr;
    // Roots are searched in index order, so with two receivers on nodes of the same name, the one
    // under the lower root wins.
    for (int i = 0; i < world->rootCount(); ++i)
        if (auto* r = FindIn(world->GetRoot(i), nodeName)) return r;
    return nullptr;
}

}  // namespace Wendor::AndroidPermissions
