/*
 * Builds a live node tree from a NodeDesc in steps whose order matters. Build creates nodes and
 * components and reads their fields, Resolve turns the node paths gathered meanwhile into
 * pointers, and Activate wakes the roots last. The steps share the lists of roots and pending
 * references. Unless committed is set, the destructor destroys the roots, so an exception midway
 * leaves no partial tree.
 */
#include "engine/assets/InstanceBuilder.h"

#include "engine/core/World.h"

namespace engine {

InstanceBuilder::InstanceBuilder(std::string f) : file(std::move(f)) {}

InstanceBuilder::~InstanceBuilder() {
    if (committed) return;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (Node* n = it->node.get()) n->world()->DestroyImmediate(n);
}

Node* InstanceBuilder::Build(const NodeDesc& spec, Node* parent) {
    if (!parent && !World::Current()) throw AssetError(file, "there is no world to build into");
    Node* n = Node::Create(spec.name, parent);
    n->SetActive(false);  // nothing wakes before the whole tree is wired
    // Recorded before BuildInto, so the destructor can find this root if reading a field throws.
    roots.push_back({n, spec.active});
    BuildInto(n, spec, file, nullptr);
    return n;
}

void InstanceBuilder::BuildInto(Node* n, const NodeDesc& spec, const std::string& specFile,
                                Node* base) {
    // An included template becomes the base for its own node and everything below, until a nested
    // include sets another.
    if (!spec.includedFile.empty()) base = n;
    const std::string& from = spec.includedFile.empty() ? specFile : spec.includedFile;
    n->SetLocalPosition(spec.position);
    n->SetLocalRotation(spec.rotation);
    n->SetLocalScale(spec.scale);
    for (const auto& cs : spec.components) {
        auto made = cs.type->create();
        made->SetEnabled(cs.enabled);
        Component* c = n->AttachComponent(std::move(made));
        FieldContext ctx(from, spec.path, cs.type->name, &refs);
        ctx.SetBase(base);
        // A node reference field only adds an entry to refs holding the member's address, so the
        // component must stay alive until Resolve.
        cs.type->read(*c, cs.fields, ctx);
    }
    for (const auto& childSpec : spec.children) {
        Node* child = Node::Create(childSpec.name, n);
        child->SetActive(childSpec.active);
        BuildInto(child, childSpec, from, base);
    }
}

// With single, "Body/Mouth" is searched below the first root; without it, a root named "Body" is
// picked, then "Mouth" below it.
void InstanceBuilder::Resolve(bool single) {
    auto fail = [](const PendingReference& r, const std::string& problem) {
        throw AssetError(r.where.file(), r.where.nodePath(), r.where.component(), r.where.field(),
                         problem);
    };
    for (const auto& r : refs) {
        std::string_view path = r.path;
        Node* found = nullptr;
        // front() needs a non-empty path; ReadValue returns before deferring an empty one.
        if (path.front() == '/') {
            found = World::Current() ? World::Current()->FindNode(path.substr(1)) : nullptr;
        } else {
            while (path.substr(0, 2) == "./") path.remove_prefix(2);
            if (r.base.get()) {
                Node* root = r.base.get();
                found = (path == "." || path.empty()) ? root : root->Find(path);
            } else if (single) {
                Node* root = roots.empty() ? nullptr : roots.front().node.get();
                found = (path == "." || path.empty()) ? root : (root ? root->Find(path) : nullptr);
            } else if (path != ".") {
                const size_t slash = path.find('/');
                const std::string_view first = path.substr(0, slash);
                for (const auto& root : roots) {
                    Node* n = root.node.get();
                    if (!n || n->name() != first) continue;
                    found = slash == std::string_view::npos ? n : n->Find(path.substr(slash + 1));
                    // Only the first root with a matching name is searched, even if the rest of
                    // the path isn't found there.
                    break;
                }
            } else {
                fail(r,
                     "'.' names a template's root; in a scene, start the path with a top-level "
                     "node's name");
            }
        }
        if (!found) fail(r, "no node at '" + r.path + "'");
        if (std::string problem = r.assign(found); !problem.empty()) fail(r, problem);
    }
    refs.clear();
}

// Children got their own flags in BuildInto; a root authored inactive stays so.
void InstanceBuilder::Activate() {
    for (const auto& root : roots)
        if (Node* n = root.node.get(); n && root.active) n->SetActive(true);
}

}  // namespace engine
