/*
 * Maps operation names to registered calls and delivers animation events to a node's components.
 * Add fills the table; Invoke offers the event to each enabled component and returns how many
 * accepted it.
 */
#include "engine/anim/AnimationOperations.h"

#include <map>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace engine {

namespace {

// Filled during static initialisation, read on the main thread afterwards.
std::map<std::string, std::vector<AnimationOperations::Call>, std::less<>>& Table() {
    // Created on first use, so registrations from other source files' static initialisers find it
    // ready.
    static std::map<std::string, std::vector<AnimationOperations::Call>, std::less<>> t;
    return t;
}

}  // namespace

bool AnimationOperations::Add(std::string name, Call call) {
    Table()[std::move(name)].push_back(std::move(call));
    // A constant result lets a static variable's initialiser do the registering.
    return true;
}

bool AnimationOperations::IsRegistered(std::string_view name) {
    return Table().find(name) != Table().end();
}

int AnimationOperations::Invoke(Node* node, const AnimationEvent& event) {
    if (!node) return 0;
    int calls = 0;
    auto it = Table().find(event.functionName);
    if (it != Table().end()) {
        // A call may add or remove components: walk a snapshot, by id.
        std::vector<ObjectId> ids;
        for (const auto& c : node->components()) ids.push_back(c->id());
        for (ObjectId id : ids) {
            auto* c = dynamic_cast<Component*>(Object::Find(id));
            // The lookup gives null for a component that an earlier call destroyed.
            if (!c || !c->enabled() || c->IsDestroyRequested()) continue;
            for (const Call& call : it->second)
                if (call(*c, event)) {
                    ++calls;
                    // The first call to accept ends the search, so a component counts once.
                    break;
                }
        }
    }
    if (calls == 0) {
        static std::set<std::string, std::less<>> reported;
        // Warns once per function name, whichever node is concerned.
        if (reported.insert(event.functionName).second)
            Log::Warning("AnimationEvent '" + event.functionName + "' on node '" + node->Path() +
                         "' has no receiver");
    }
    return calls;
}

}  // namespace engine
