#pragma once
// The asset cache: one slot per kind and resource path, a loader per kind, background loading on
// one or two worker threads, and release of what nothing uses.
//
// Resource paths are relative to the content roots (engine/assets/ContentRoots.h) and name the
// file without its extension: "templates/examples/Badge" is templates/examples/Badge.json. A
// kind's loader lists the extensions it tries, in order; a path that already ends in one of them
// is taken as it stands.
//
// Kinds: a class T is an asset kind when it has `static Assets::Kind<T> AssetKind()` (Template and
// Scene do), or when a Kind<T> was registered with RegisterKind. `decode` runs on a worker thread
// (read and parse the file; no engine objects); the optional `finish` runs on the main thread
// when the result is handed over (for example to upload pixels). Either throws AssetError.
//
// Lifetime: an asset stays cached while an AssetRef, an AssetRequest or a copy of its data holds
// it. UnloadUnusedAssets() drops every asset nothing holds. Release(path) unloads the asset at a
// path even while refs exist (they read null until the next load of that path refills them).
//
// Threads: call everything from the main thread. Workers touch only their own job records; the
// hand-over happens in isDone()/Load on the main thread.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetRef.h"
#include "engine/assets/AssetRequest.h"

namespace engine {

// What a kind's decoder is given.
struct AssetSource {
    std::string resourcePath;    // as requested ("templates/examples/Badge")
    std::filesystem::path file;  // the resolved file
    std::string displayName;     // resource path with extension, for messages
};

namespace detail {
struct AssetKindInfo {
    std::string name;
    std::vector<std::string> extensions;
    std::function<std::shared_ptr<const void>(const AssetSource&)> decode;
    std::function<std::shared_ptr<const void>(std::shared_ptr<const void>)> finish;
};
}  // namespace detail

class Assets {
public:
    template <class T>
    struct Kind {
        std::string name;                     // for messages: "template", "image"
        std::vector<std::string> extensions;  // tried in order: {".json"}
        std::function<std::shared_ptr<const T>(const AssetSource&)> decode;  // worker thread
        std::function<std::shared_ptr<const T>(std::shared_ptr<const T>)> finish;  // main, optional
    };

    // Installs (or replaces) the loader of kind T.
    template <class T>
    static void RegisterKind(Kind<T> kind) {
        RegisterErased(typeid(T), Erase(std::move(kind)), true);
    }

    // Loads now, on this thread, unless cached; a load already running in the background is
    // awaited. Throws AssetError when the file is missing or bad.
    template <class T>
    static AssetRef<T> Load(const std::string& path) {
        return AssetRef<T>(LoadNow(KindOf<T>(), path));
    }

    // Starts a background load (or joins the one running); done at once when cached.
    template <class T>
    static AssetRequest<T> LoadAsync(const std::string& path) {
        return AssetRequest<T>(StartLoad(KindOf<T>(), path));
    }

    // Reloads, in the background, whatever kinds are known at the path (a released asset that
    // refs still point at); when none is, the first registered kind whose file exists.
    static AssetRequestBase LoadAsync(const std::string& path);

    // The cached asset of kind T at the path, without loading; an empty ref when not cached.
    template <class T>
    static AssetRef<T> Find(const std::string& path) {
        return AssetRef<T>(FindSlot(KindOf<T>(), path));
    }

    // Unloads the asset(s) at the path now; returns how many were unloaded.
    static size_t Release(const std::string& path);
    // Drops every cached asset that nothing holds; returns how many were dropped.
    static size_t UnloadUnusedAssets();

    static bool IsLoaded(const std::string& path);  // any kind at this path is in memory
    static size_t LoadedCount();                     // assets in memory
    static size_t WorkerCount();

    // Waits for running loads, then forgets every asset (tests, shutdown). Refs read null.
    static void Clear();

private:
    using Slot = std::shared_ptr<detail::AssetSlot>;

    template <class T>
    static std::type_index KindOf() {
        if constexpr (requires { T::AssetKind(); }) {
            static const bool registered = (RegisterErased(typeid(T), Erase(T::AssetKind()), false),
                                            true);
            (void)registered;
        }
        return typeid(T);
    }

    template <class T>
    static detail::AssetKindInfo Erase(Kind<T> k) {
        detail::AssetKindInfo info;
        info.name = std::move(k.name);
        info.extensions = std::move(k.extensions);
        info.decode = [d = std::move(k.decode)](const AssetSource& s) -> std::shared_ptr<const void> {
            return d(s);
        };
        if (k.finish)
            info.finish = [f = std::move(k.finish)](std::shared_ptr<const void> v)
                -> std::shared_ptr<const void> { return f(std::static_pointer_cast<const T>(v)); };
        return info;
    }

    static void RegisterErased(std::type_index kind, detail::AssetKindInfo info, bool replace);
    static Slot LoadNow(std::type_index kind, const std::string& path);
    static std::shared_ptr<AssetRequestBase::State> StartLoad(std::type_index kind,
                                                              const std::string& path);
    static Slot FindSlot(std::type_index kind, const std::string& path);

    friend class AssetRequestBase;
    static void Poll(AssetRequestBase::State& state);
};

}  // namespace engine
