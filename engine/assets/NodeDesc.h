#pragma once
// A node tree as parsed from a scene or template file: immutable once parsed, so one parse serves
// any number of instances (and may be made on a worker thread). Component types are already
// looked up and field names checked; field values are read when an instance is built.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

struct ComponentDesc {
    const ComponentRegistry::Type* type = nullptr;
    bool enabled = true;
    nlohmann::json fields = nlohmann::json::object();  // without "type" and "enabled"
};

struct NodeDesc {
    std::string name;
    std::string path;  // from the top of the file ("Game/Canvas/ToolBar"), for messages
    bool active = true;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale = Vec3::One();
    std::vector<ComponentDesc> components;
    std::vector<NodeDesc> children;
    // Set on the root of a template included with "template": that template's file. Its subtree
    // names that file in messages and resolves its relative references below this root.
    std::string includedFile;
};

// Parses a file's text. A template file is one node object; a scene file is {"nodes": [...]}
// (or one node object) when `scene` is set. A node {"template": "templates/x", ...} is that
// template's tree, read from the content roots now, with the node's own name, active flag and
// transform (when given) in place of the template root's. Throws AssetError naming the file,
// node and field.
std::vector<NodeDesc> ParseNodeTree(std::string_view text, const std::string& file, bool scene);

// Reads a whole file (for the asset kinds' decoders). Throws AssetError when it cannot.
std::string ReadTextFile(const std::filesystem::path& file, const std::string& displayName);

}  // namespace engine
