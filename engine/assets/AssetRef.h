#pragma once
// A counted reference to one cached asset (a template, later an image or a sound) by resource
// path. Copies share the same cache slot; the number of live refs is the slot's reference count,
// and an asset that no ref (and no copy of its data) holds is what UnloadUnusedAssets drops.
//
// Assets::Release(path) unloads the data even while refs exist (a kept instance's assets are
// freed this way): those refs then read null until the path is loaded again, which fills the
// same slot, so every ref sees the reloaded asset. Main thread only.
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

class Assets;
template <class>
class AssetRequest;

namespace detail {
struct AssetKindInfo;
struct LoadJob;

// One cached asset. Touched on the main thread only; workers fill a LoadJob instead.
struct AssetSlot {
    AssetSlot(std::type_index k, std::shared_ptr<const AssetKindInfo> i, std::string p)
        : kind(k), info(std::move(i)), path(std::move(p)) {}
    std::type_index kind;
    std::shared_ptr<const AssetKindInfo> info;
    std::string path;
    std::shared_ptr<const void> data;  // null until loaded, after a failure or a release
    std::shared_ptr<LoadJob> pending;  // the load in flight, if any
};
}  // namespace detail

template <class T>
class AssetRef {
public:
    AssetRef() = default;

    // The asset, or null when it is not loaded (yet, any more, or its load failed). The returned
    // pointer keeps the data alive even across a Release.
    std::shared_ptr<const T> get() const {
        return slot && slot->data ? std::static_pointer_cast<const T>(slot->data) : nullptr;
    }
    const T* operator->() const { return get().get(); }
    bool isLoaded() const { return slot && slot->data; }
    explicit operator bool() const { return isLoaded(); }
    bool isNull() const { return !slot; }  // refers to no path at all
    const std::string& path() const {
        static const std::string none;
        return slot ? slot->path : none;
    }
    bool operator==(const AssetRef& o) const { return slot == o.slot; }

private:
    friend class Assets;
    template <class>
    friend class AssetRequest;
    explicit AssetRef(std::shared_ptr<detail::AssetSlot> s) : slot(std::move(s)) {}
    std::shared_ptr<detail::AssetSlot> slot;
};

}  // namespace engine
