#pragma once
// A background load started by Assets::LoadAsync. The file is read and decoded on a worker
// thread; the result is handed to the cache on the main thread, the first time the request is
// polled after the worker finished. Copies share one state. Main thread only.
//
//   auto request = Assets::LoadAsync<Template>("templates/examples/Badge");
//   ... each frame: if (request.isDone()) use(request.asset());   // null when it failed
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetRef.h"

namespace engine {

class AssetRequestBase {
public:
    AssetRequestBase() = default;

    bool isDone() const;        // every load finished and was handed over (polls)
    float progress() const;     // 0 at the start, 1 when done
    bool failed() const;        // done, and at least one load failed
    const std::string& error() const;  // the first failure's message; empty otherwise
    const std::string& path() const;
    bool valid() const { return state != nullptr; }  // a default request is done and failed

protected:
    friend class Assets;
    struct Part {
        std::shared_ptr<detail::AssetSlot> slot;
        std::shared_ptr<detail::LoadJob> job;  // null once handed over
    };
    struct State {
        std::string path;
        std::vector<Part> parts;
        bool done = false;
        std::string error;
    };
    explicit AssetRequestBase(std::shared_ptr<State> s) : state(std::move(s)) {}
    std::shared_ptr<State> state;
};

template <class T>
class AssetRequest : public AssetRequestBase {
public:
    AssetRequest() = default;
    // The reference (empty before the request is done); its get() is null after a failure.
    AssetRef<T> result() const {
        if (!isDone() || state->parts.empty()) return {};
        return AssetRef<T>(state->parts.front().slot);
    }
    std::shared_ptr<const T> asset() const { return result().get(); }

private:
    friend class Assets;
    explicit AssetRequest(std::shared_ptr<State> s) : AssetRequestBase(std::move(s)) {}
};

}  // namespace engine
