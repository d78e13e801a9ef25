#pragma once
// Builds scenes into the current world.
//
//   SceneLoader::Load("scenes/Main");                          // now; throws AssetError
//   auto op = SceneLoader::LoadAsync("scenes/Game", SceneLoader::Mode::Single);
//   ... frames ...; op.isDone(), op.error(), op.roots()
//
// The file is read and parsed on a worker; the nodes are built on the main thread in the Input
// phase of the first frame after parsing finished. A scene is built all or nothing: on an error
// the world is left as it was. Mode::Single takes the top-level nodes that existed before (but
// those marked DontDestroyOnLoad) out of the world once the new scene is built and before it
// wakes: they are deactivated and no longer found among the roots, and destroyed at the end of
// the frame (World::Retire); an error thrown by a hook of the waking scene leaves them retired.
// Mode::Additive keeps them.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetRequest.h"
#include "engine/assets/Scene.h"
#include "engine/core/Ref.h"

namespace engine {

class SceneLoader {
public:
    enum class Mode { Additive, Single };

    class Operation {
    public:
        bool isDone() const { return !state || state->done; }
        float progress() const;
        bool failed() const { return !state || !state->error.empty(); }
        const std::string& error() const;
        std::vector<Node*> roots() const;  // the scene's top-level nodes once built

    private:
        friend class SceneLoader;
        struct State {
            AssetRequest<Scene> request;
            Mode mode = Mode::Additive;
            bool done = false;
            std::string error;
            std::vector<Ref<Node>> roots;
            uint64_t system = 0;
        };
        std::shared_ptr<State> state;
    };

    // Returns the scene's top-level nodes, in file order.
    static std::vector<Node*> Load(const std::string& path, Mode mode = Mode::Additive);
    static Operation LoadAsync(const std::string& path, Mode mode = Mode::Additive);
    static std::vector<Node*> Build(const Scene& scene, Mode mode = Mode::Additive);

    // A top-level node that Mode::Single leaves in place (app-wide singletons). Main thread.
    static void DontDestroyOnLoad(Node* node);
    static bool IsKeptAcrossLoads(const Node* node);
};

}  // namespace engine
