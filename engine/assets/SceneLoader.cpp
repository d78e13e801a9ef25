/*
 * Builds parsed scenes into the current world, at once through Load or from a frame system through
 * LoadAsync. Both end in Build, which creates the nodes, resolves references, retires the old
 * roots in Single mode and then wakes the new ones, in that order. An Operation and its system
 * share one State, through which the result reaches the caller. The set of kept ids is shared by
 * the whole process and is consulted when old roots are retired.
 */
#include "engine/assets/SceneLoader.h"

#include <unordered_set>

#include "engine/assets/InstanceBuilder.h"
#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace engine {

std::shared_ptr<const Scene> Scene::Parse(std::string_view json, std::string file) {
    // Parsing needs `file`, so it must be finished before the next statement moves the string
    // away.
    auto roots = ParseNodeTree(json, file, true);
    return std::shared_ptr<const Scene>(new Scene(std::move(file), std::move(roots)));
}

Assets::Kind<Scene> Scene::AssetKind() {
    Assets::Kind<Scene> k;
    k.name = "scene";
    k.extensions = {".json"};
    k.decode = [](const AssetSource& s) {
        return Parse(ReadTextFile(s.file, s.displayName), s.displayName);
    };
    return k;
}

std::vector<Node*> SceneLoader::Build(const Scene& scene, Mode mode) {
    World* world = World::Current();
    if (!world) throw AssetError(scene.file(), "there is no world to build into");
    // Taken before the new roots join the world, so the list names the old ones alone. Ids are
    // stored rather than pointers because a node may be gone by the time it is looked up again.
    std::vector<ObjectId> before;
    for (int i = 0; i < world->rootCount(); ++i) before.push_back(world->GetRoot(i)->id());

    InstanceBuilder builder(scene.file());
    std::vector<Node*> roots;
    for (const auto& spec : scene.nodes()) roots.push_back(builder.Build(spec, nullptr));
    builder.Resolve(false);
    // The old scene leaves before the new one wakes, so its creation hooks (a navigator
    // registering every sub-scene, a find by name) see only what stays.
    if (mode == Mode::Single)
        for (ObjectId id : before)
            if (auto* n = static_cast<Node*>(Object::Find(id)); n && !IsKeptAcrossLoads(n))
                world->Retire(n);
    // Commit must follow: if a hook throws in Activate, the builder's destructor still removes the
    // new roots.
    builder.Activate();
    builder.Commit();
    return roots;
}

namespace {
// Ids are never reused, so an entry of a destroyed node can stay without harm.
std::unordered_set<ObjectId>& KeptNodes() {
    static std::unordered_set<ObjectId> ids;
    return ids;
}
}  // namespace

// Build tests top-level nodes only, so a mark on a child does not keep it when its root is
// retired.
void SceneLoader::DontDestroyOnLoad(Node* node) {
    if (node) KeptNodes().insert(node->id());
}

bool SceneLoader::IsKeptAcrossLoads(const Node* node) {
    return node && KeptNodes().count(node->id()) > 0;
}

std::vector<Node*> SceneLoader::Load(const std::string& path, Mode mode) {
    auto scene = Assets::Load<Scene>(path).get();
    if (!scene) throw AssetError(path, "the scene was released while loading");
    return Build(*scene, mode);
}

SceneLoader::Operation SceneLoader::LoadAsync(const std::string& path, Mode mode) {
    Operation op;
    op.state = std::make_shared<Operation::State>();
    op.state->request = Assets::LoadAsync<Scene>(path);
    op.state->mode = mode;
    World* world = World::Current();
    // No world is reported through the operation, already done and failed, rather than thrown as
    // Build does.
    if (!world) {
        op.state->done = true;
        op.state->error = AssetError(path, "there is no world to build into").what();
        return op;
    }
    // Held by the system itself, so the scene is built even when the caller drops the operation.
    auto state = op.state;
    state->system = world->AddSystem(FramePhase::Input, [state, world] {
        if (state->done || !state->request.isDone()) return;
        // Set before building, so that another run of this system cannot build the scene twice.
        // While the new nodes wake, isDone() is therefore already true and roots() still empty.
        state->done = true;
        world->RemoveSystem(state->system);
        if (auto scene = state->request.asset()) {
            try {
                for (Node* n : Build(*scene, state->mode)) state->roots.emplace_back(n);
            } catch (const AssetError& e) {
                state->error = e.what();
            }
        } else {
            state->error = state->request.error();
        }
    });
    return op;
}

float SceneLoader::Operation::progress() const {
    if (isDone()) return 1.0f;
    // Held below 1 until the system has run: a fully loaded request reports 0.99, and 1 means
    // built or failed.
    return state->request.progress() * 0.99f;
}

const std::string& SceneLoader::Operation::error() const {
    static const std::string none = "empty operation";
    return state ? state->error : none;
}

std::vector<Node*> SceneLoader::Operation::roots() const {
    std::vector<Node*> out;
    if (state)
        for (const auto& r : state->roots)
            if (Node* n = r.get()) out.push_back(n);
    return out;
}

}  // namespace engine
