#pragma once
// Builds parsed node trees into the current world, all or nothing:
//   1. Build: every root is made inactive, so no component wakes while the tree is incomplete;
//      components are attached and their fields read.
//   2. Resolve: node references are looked up, now that every node of the file exists.
//   3. Activate: each root gets its authored active flag, which wakes the whole instance.
// Until Commit, the destructor destroys every root built, so an error at any step leaves the
// world as it was (no hook has run on those nodes yet).
#include <string>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/assets/NodeDesc.h"
#include "engine/core/Ref.h"

namespace engine {

class InstanceBuilder {
public:
    explicit InstanceBuilder(std::string file);
    ~InstanceBuilder();
    InstanceBuilder(const InstanceBuilder&) = delete;
    InstanceBuilder& operator=(const InstanceBuilder&) = delete;

    Node* Build(const NodeDesc& root, Node* parent);
    // single: relative paths start below the one root (a template); else they start with the
    // name of one of the roots (a scene).
    void Resolve(bool single);
    void Activate();
    void Commit() { committed = true; }

private:
    // base: the root of the included template that `spec` belongs to (null: the file's own).
    void BuildInto(Node* n, const NodeDesc& spec, const std::string& specFile, Node* base);

    std::string file;
    struct Root {
        Ref<Node> node;
        bool active;
    };
    std::vector<Root> roots;
    std::vector<PendingReference> refs;
    bool committed = false;
};

}  // namespace engine
