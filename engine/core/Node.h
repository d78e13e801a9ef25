#pragma once
// A node of the scene tree: a name, a parent, ordered children, an active flag, a transform and
// the components that give it behaviour.
//
// Tree:       nodes own their children and components; top-level nodes belong to the World.
// Activity:   activeSelf is the node's own flag; activeInHierarchy is true when it and every
//             ancestor are active. Components wake up the first time their node is active in the
//             hierarchy (see Component.h for the whole lifecycle).
// Transform:  local position, rotation (quaternion) and scale; world values are derived and
//             cached until something above changes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Matrix4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

class Component;
class World;

class Node final : public Object {
public:
    // Creates a node under `parent`, or at the top of the current world when parent is null.
    static Node* Create(std::string name, Node* parent = nullptr);
    ~Node() override;

    // Tree
    const std::string& name() const { return nodeName; }
    void SetName(std::string n) { nodeName = std::move(n); }
    Node* parent() const;  // null for a top-level node
    int childCount() const { return static_cast<int>(children.size()); }
    Node* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Moves the node under `newParent` (null: top level). worldPositionStays keeps the world
    // placement; otherwise the local values are kept.
    void SetParent(Node* newParent, bool worldPositionStays = true);
    bool IsChildOf(const Node* ancestor) const;  // true for the node itself, like engines do
    // Descendant by a path of child names separated by "/" ("Canvas/ToolBar"); inactive nodes are
    // found too. Null when any step is missing.
    Node* Find(std::string_view path) const;
    // This node or the first descendant with this name, depth first (inactive nodes too).
    Node* FindNamed(std::string_view name);
    Node* root();
    World* world() const { return owner; }
    std::string Path() const;  // "Top/Child/Leaf", for messages

    // Activity
    bool activeSelf() const { return selfActive; }
    bool activeInHierarchy() const { return hierarchyActive; }
    void SetActive(bool active);

    // Transform, local
    Vec3 localPosition() const { return localPos; }
    void SetLocalPosition(Vec3 p);
    Quat localRotation() const { return localRot; }
    void SetLocalRotation(Quat r);
    Vec3 localEulerAngles() const { return localRot.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
    Vec3 localScale() const { return localScl; }
    void SetLocalScale(Vec3 s);

    // Transform, world
    Vec3 position() const;
    void SetPosition(Vec3 worldPosition);
    Quat rotation() const;
    void SetRotation(Quat worldRotation);
    Vec3 lossyScale() const;
    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vec3 TransformPoint(Vec3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
    Vec3 InverseTransformPoint(Vec3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
    // Bumped whenever this node's world transform may have changed.
    uint64_t transformVersion() const;

    // Components
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return comps; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : comps)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : comps)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) out.push_back(t);
    }
    // Depth first, the node itself first; inactive descendants only when includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !hierarchyActive) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (auto& ch : children)
            if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !hierarchyActive) return;
        GetComponents<T>(out);
        for (auto& ch : children) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    // The node itself, then each ancestor.
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent())
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class World;
    friend class Component;
    Node(World* world, std::string name);
    static bool IsGone(const Component* c);
    void MarkTransformDirty();
    void DetachFromParent(std::unique_ptr<Node>& holder);

    World* owner;
    std::string nodeName;
    Node* parentNode = nullptr;  // the world's hidden root for top-level nodes
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> comps;
    bool selfActive = true;
    bool hierarchyActive = false;

    Vec3 localPos{};
    Quat localRot{};
    Vec3 localScl = Vec3::One();
    mutable Mat4 worldMatrix;
    mutable bool worldDirty = true;
    mutable uint64_t version = 1;
};

}  // namespace engine
