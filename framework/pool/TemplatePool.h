#pragma once
// Keeps instances of templates for reuse. One in the scene, reached through `instance`.
//
// Instances are either handed out (in retrievedObjects, active under the caller's parent) or
// pooled (on their template's stack, inactive under the pool's node). Components of an
// instance's root node that implement IPoolItem hear when it is made, handed out and taken back;
// each of these is also announced on the event bus as EVENT_NODE_INSTANTIATED, _RETRIEVED or
// _RECYCLED with the instance and its template.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Wendor {

class IPoolItem;

class TemplatePool : public engine::Component {
public:
    static inline TemplatePool* instance = nullptr;

    static inline const std::string EVENT_NODE_INSTANTIATED = "TemplatePool.NodeInstantiated";
    static inline const std::string EVENT_NODE_RETRIEVED = "TemplatePool.NodeRetrieved";
    static inline const std::string EVENT_NODE_RECYCLED = "TemplatePool.NodeRecycled";

    struct StartupPool {
        int size = 0;
        engine::TemplateHandle templateAsset;  // "template" in the file
        static void Describe(engine::Fields<StartupPool>& f);
    };

    // Authored
    std::vector<StartupPool> startupPools;
    bool debug = false;

    // A pooled instance if there is one, else a new one. Rotation and scale default to the
    // template's own for a reused instance; a new one keeps what it got from the template.
    engine::Node* Retrieve(const engine::TemplateHandle& templ, engine::Vec3 position,
                           std::optional<engine::Quat> rotation = std::nullopt,
                           std::optional<engine::Vec3> localScale = std::nullopt,
                           engine::Node* parent = nullptr, bool instantiateInWorldSpace = false);
    // Back to its pool; an instance the pool did not hand out (or already took back) is destroyed.
    void Recycle(engine::Node* node);
    void RemoveTemplateAndDestroyInstances(const engine::TemplateHandle& templ);

    // What the pool holds, for tests and tools.
    size_t PooledCount(const engine::TemplateHandle& templ) const;
    bool IsRetrieved(const engine::Node* node) const;

    static void Describe(engine::Fields<TemplatePool>& f);

protected:
    void Awake() override;
    void OnDestroy() override;

    std::map<engine::TemplateHandle, std::vector<engine::Ref<engine::Node>>> pooledObjects;  // stacks
    std::map<engine::ObjectId, engine::TemplateHandle> retrievedObjects;  // by instance id
    std::map<engine::TemplateHandle, std::vector<engine::Ref<engine::Node>>> allObjects;

private:
    void AddToPool(engine::Node* node, const engine::TemplateHandle& templ);
    void Notify(engine::Node* node, void (IPoolItem::*hook)(), const std::string& event,
                const engine::TemplateHandle& templ);
    void DebugLog(const std::string& line) const;
};

}  // namespace Wendor
