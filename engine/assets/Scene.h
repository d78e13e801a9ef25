#pragma once
// A scene file parsed once: its top-level nodes. Built into the world by SceneLoader.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/NodeDesc.h"

namespace engine {

class Scene {
public:
    static std::shared_ptr<const Scene> Parse(std::string_view json, std::string file);
    static Assets::Kind<Scene> AssetKind();  // ".json" under scenes/, parsed on a worker

    const std::string& file() const { return fileName; }
    const std::vector<NodeDesc>& nodes() const { return roots; }

private:
    Scene(std::string f, std::vector<NodeDesc> r) : fileName(std::move(f)), roots(std::move(r)) {}
    std::string fileName;
    std::vector<NodeDesc> roots;
};

}  // namespace engine
