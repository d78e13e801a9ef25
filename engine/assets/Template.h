#pragma once
// A template: a node tree read once from a JSON file (templates/...) and instantiated any number
// of times. Load it through the cache:
//
//   auto badge = engine::Assets::Load<engine::Template>("templates/examples/Badge");
//   engine::Node* n = engine::Instantiate(*badge.get(), parent, {0, 1, 0}, engine::Quat{}, {1, 1, 1});
//
// Instantiation builds the whole tree inactive, reads component fields, resolves node
// references, places the root and only then activates it (see InstanceBuilder.h). Errors throw
// AssetError and leave nothing behind. The format is in engine/assets/README.md.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/Assets.h"
#include "engine/assets/NodeDesc.h"

namespace engine {

class Template {
public:
    // Parses a template's text; `file` names it in messages. Throws AssetError.
    static std::shared_ptr<const Template> Parse(std::string_view json, std::string file);
    // The cache's loader: ".json" files, parsed on a worker thread.
    static Assets::Kind<Template> AssetKind();

    const std::string& file() const { return fileName; }
    const std::string& name() const { return rootDesc.name; }
    const NodeDesc& root() const { return rootDesc; }
    // The root's authored transform.
    Vec3 localPosition() const { return rootDesc.position; }
    Quat localRotation() const { return rootDesc.rotation; }
    Vec3 localScale() const { return rootDesc.scale; }

private:
    Template(std::string file, NodeDesc root) : fileName(std::move(file)), rootDesc(std::move(root)) {}
    std::string fileName;
    NodeDesc rootDesc;
};

using TemplateHandle = std::shared_ptr<const Template>;
using TemplateRef = AssetRef<Template>;

struct InstantiateParams {
    Node* parent = nullptr;   // null: a top-level node of the current world
    bool worldSpace = false;  // the values below, and the template's own, are world values
    std::optional<Vec3> position;  // unset: the template's own (a UI root: its anchored one)
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;     // always local
};

// Builds an instance; returns its root. Throws AssetError (nothing is left behind).
Node* Instantiate(const Template& t, const InstantiateParams& params = {});
// Under `parent` with these local values.
Node* Instantiate(const Template& t, Node* parent, Vec3 position, Quat rotation, Vec3 scale);

}  // namespace engine
