#pragma once
// Base of a component that exists once for the whole run. The first one created (or the first
// one found in the scene when Instance() is asked before any was created) becomes the instance:
// it leaves its parent, survives scene loads and runs OnSingletonAwake() once. Any later one
// destroys its own node.
//
//   class Jukebox : public SingletonBehaviour<Jukebox> {
//       void OnSingletonAwake() override { ... }   // instead of Awake
//   };
//   Jukebox::Instance()->Play();
//
// Instance() throws std::runtime_error "Could not find an instance of Jukebox in the scene" when
// none is known and the current world holds none. Main thread only.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

template <class T>
class SingletonBehaviour : public engine::Component {
public:
    static T* Instance() {
        if (!instance.get()) {
            T* found = FindInScene();
            if (!found)
                throw std::runtime_error("Could not find an instance of " + TypeName() +
                                         " in the scene");
            found->BecomeInstance();
        }
        return instance.get();
    }
    // Whether an instance is known (does not search).
    static bool HasInstance() { return instance.get() != nullptr; }

protected:
    // Runs once, on the component that became the instance.
    virtual void OnSingletonAwake() = 0;

    void Awake() final {
        if (instance.get() == this) return;  // Instance() found it before it woke
        if (instance.get()) {
            engine::Destroy(node());
            return;
        }
        BecomeInstance();
    }
    void OnDestroy() final {
        if (instance.get() == this) instance = nullptr;
    }

private:
    void BecomeInstance() {
        instance = static_cast<T*>(this);
        node()->SetParent(nullptr);
        engine::SceneLoader::DontDestroyOnLoad(node());
        OnSingletonAwake();
    }

    // An active one first; else one still waiting on an inactive node (a scene being built
    // activates its nodes one after the other).
    static T* FindInScene() {
        engine::World* world = engine::World::Current();
        if (!world) return nullptr;
        for (bool includeInactive : {false, true}) {
            for (int i = 0; i < world->rootCount(); ++i) {
                std::vector<T*> found;
                world->GetRoot(i)->template GetComponentsInChildren<T>(found, includeInactive);
                for (T* t : found)
                    if (!t->IsDestroyRequested()) return t;
            }
        }
        return nullptr;
    }

    static std::string TypeName() {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
    }

    // A reference, so a destroyed instance (even one that never woke) reads as none.
    static inline engine::Ref<T> instance;
};
