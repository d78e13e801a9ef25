/*
 * Keeps the scene tree and derives from it which nodes are active and where they sit in the world.
 * Top-level nodes hang below a root held by the World, so code here uses parentNode for ownership
 * and sibling order but parent(), which hides that root, for transforms. Local setters mark the
 * subtree dirty, and world matrices are rebuilt on the next read, parents first. Changes of
 * activity are worked out here and handed to the World.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace engine {

Node::Node(World* world, std::string name) : owner(world), nodeName(std::move(name)) {}

Node::~Node() = default;

Node* Node::Create(std::string name, Node* parent) {
    World* w = parent ? parent->owner : World::Current();
    if (!w) throw std::logic_error("Node::Create: no world exists");
    Node* under = parent ? parent : w->root.get();
    std::unique_ptr<Node> n(new Node(w, std::move(name)));
    Node* raw = n.get();
    raw->parentNode = under;
    // selfActive starts true, so the new node is active exactly when its parent is.
    raw->hierarchyActive = under->hierarchyActive;
    under->children.push_back(std::move(n));
    return raw;
}

bool Node::IsGone(const Component* c) { return c->destroyed; }

Node* Node::parent() const { return (parentNode && parentNode->parentNode) ? parentNode : nullptr; }

Node* Node::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children[static_cast<size_t>(index)].get();
}

int Node::GetSiblingIndex() const {
    if (!parentNode) return 0;
    const auto& sib = parentNode->children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parentNode) return;
    auto& sib = parentNode->children;
    const int from = GetSiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (from == index) return;
    auto self = std::move(sib[static_cast<size_t>(from)]);
    // The index counts positions after the removal: moving A to 2 in A,B,C,D leaves B,C,D, then
    // gives B,C,A,D.
    sib.erase(sib.begin() + from);
    sib.insert(sib.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() {
    if (parentNode) SetSiblingIndex(static_cast<int>(parentNode->children.size()) - 1);
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parentNode)
        if (n == ancestor) return true;
    return false;
}

void Node::SetParent(Node* newParent, bool worldPositionStays) {
    Node* target = newParent ? newParent : owner->root.get();
    if (target == parentNode) return;
    // IsChildOf is true for the node itself, so this also rejects making a node its own parent.
    if (target->IsChildOf(this)) throw std::invalid_argument("Node::SetParent: would make a cycle");
    if (target->owner != owner) throw std::invalid_argument("Node::SetParent: another world");

    // Read before the move, since all three are derived through the old parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    const bool wasActive = hierarchyActive;

    auto& sib = parentNode->children;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& c) { return c.get() == this; });
    // Ownership is taken out before the erase, which would otherwise destroy this node.
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    parentNode = target;
    target->children.push_back(std::move(self));

    if (worldPositionStays) {
        Node* p = parent();
        localPos = p ? p->InverseTransformPoint(worldPos) : worldPos;
        localRot = p ? (p->rotation().Inverse() * worldRot).Normalized() : worldRot;
        if (p) {
            const Vec3 ps = p->lossyScale();
            // A zero parent scale can't be divided out, so the world value is kept; otherwise
            // world 6 under parent 2 gives local 3.
            auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
            localScl = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                        safeDiv(worldScale.z, ps.z)};
        } else {
            localScl = worldScale;
        }
    }
    MarkTransformDirty();

    const bool nowActive = selfActive && target->hierarchyActive;
    if (nowActive && !wasActive) owner->ActivateSubtree(this);
    if (!nowActive && wasActive) owner->DeactivateSubtree(this);
}

Node* Node::FindNamed(std::string_view name) {
    if (nodeName == name) return this;
    for (const auto& c : children)
        if (Node* found = c->FindNamed(name)) return found;
    return nullptr;
}

// Empty segments are skipped, so "A//B" and "A/B/" both mean "A/B", and an empty path yields this
// node. Among children of equal name the first wins, with no second try if the rest of the path
// fails below it.
Node* Node::Find(std::string_view path) const {
    const Node* n = this;
    while (!path.empty() && n) {
        const size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (seg.empty()) continue;
        const Node* next = nullptr;
        for (auto& c : n->children)
            if (c->nodeName == seg) {
                next = c.get();
                break;
            }
        n = next;
    }
    return const_cast<Node*>(n);
}

Node* Node::root() {
    Node* n = this;
    while (n->parent()) n = n->parent();
    return n;
}

std::string Node::Path() const {
    std::string p = nodeName;
    for (const Node* n = parent(); n; n = n->parent()) p = n->nodeName + "/" + p;
    return p;
}

void Node::SetActive(bool active) {
    if (selfActive == active) return;
    selfActive = active;
    // Below an inactive parent only the flag changes, as the node is inactive in the hierarchy
    // either way.
    if (!parentNode || !parentNode->hierarchyActive) return;
    if (active)
        owner->ActivateSubtree(this);
    else
        owner->DeactivateSubtree(this);
}

void Node::SetLocalPosition(Vec3 p) {
    localPos = p;
    MarkTransformDirty();
}

void Node::SetLocalRotation(Quat r) {
    localRot = r.Normalized();
    MarkTransformDirty();
}

void Node::SetLocalScale(Vec3 s) {
    localScl = s;
    MarkTransformDirty();
}

// A dirty node below the root has only dirty descendants, because rebuilding a matrix cleans the
// ancestors first; that permits the early return. Two moves of a clean parent therefore take a
// clean child's version from 5 to 6, not 7.
void Node::MarkTransformDirty() {
    ++version;
    if (worldDirty) return;  // descendants are dirty already
    worldDirty = true;
    for (auto& c : children) c->MarkTransformDirty();
}

uint64_t Node::transformVersion() const {
    // Cleans this node and its ancestors, so the next change above reaches it and raises the
    // version again.
    localToWorldMatrix();
    return version;
}

const Mat4& Node::localToWorldMatrix() const {
    if (worldDirty) {
        const Mat4 local = Mat4::TRS(localPos, localRot, localScl);
        const Node* p = parent();
        worldMatrix = p ? p->localToWorldMatrix() * local : local;
        worldDirty = false;
    }
    return worldMatrix;
}

Vec3 Node::position() const {
    const Mat4& m = localToWorldMatrix();
    return {m.at(0, 3), m.at(1, 3), m.at(2, 3)};
}

void Node::SetPosition(Vec3 worldPosition) {
    const Node* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(worldPosition) : worldPosition);
}

Quat Node::rotation() const {
    const Node* p = parent();
    return p ? p->rotation() * localRot : localRot;
}

void Node::SetRotation(Quat worldRotation) {
    const Node* p = parent();
    SetLocalRotation(p ? p->rotation().Inverse() * worldRotation : worldRotation);
}

// Multiplies scales per axis and ignores rotation, so it is only approximate when a rotated node
// sits under a non-uniform scale.
Vec3 Node::lossyScale() const {
    const Node* p = parent();
    return p ? Vec3::Scale(p->lossyScale(), localScl) : localScl;
}

Component* Node::AttachComponent(std::unique_ptr<Component> component) {
    if (!component) throw std::invalid_argument("Node::AttachComponent: null component");
    Component* c = component.get();
    c->ownerNode = this;
    comps.push_back(std::move(component));
    owner->Register(c);
    if (hierarchyActive) {
        // Set before Awake, so code that Awake reaches already sees the component as awoken. On an
        // inactive node this whole block is skipped.
        c->awoken = true;
        Object::RunningScope running(c);
        c->Awake();
        owner->EnableComponent(c);
    }
    return c;
}

}  // namespace engine
