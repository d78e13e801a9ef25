#pragma once
// A component on an empty placeholder node that loads a template in the background, makes one
// instance of it under the placeholder and, on unload, destroys the instance and drops whatever
// assets nothing uses any more.
//
// Keeping mode (assetsToUnloadResourcePaths not empty): after the first load the instance is
// kept; an unload deactivates it and releases only the listed assets, and the next load reloads
// them and activates it again (OnEnableLoadedObject instead of OnTemplateLoaded).
//
// Status: NotLoaded -> (LoadTemplate) Loading -> (every load done) Loaded -> (UnloadTemplate)
// NotLoaded. An unload asked for while loading runs as soon as the load finishes, unless a load
// is asked for again before that. Progress is checked once per frame, in Update, so an inactive
// or disabled loader does not finish.
//
// A template path that loads nothing is an error when the instance would be made: it is logged,
// and the loader stays Loading for good (every template path must name a template).
#include <string>
#include <vector>

#include "engine/assets/AssetRequest.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"

namespace Wendor {

class TemplateLoader : public engine::Component {
public:
    enum class Status { NotLoaded = 0, Loading = 1, Loaded = 2 };

    static inline bool debug = false;  // debug builds: log each step

    // Authored
    engine::Vec3 position{};                   // local position of the instance
    engine::Vec3 rotation{};                   // local rotation, Euler degrees
    engine::Vec3 scale = engine::Vec3::One();  // local scale
    std::string templateResourcePath;
    std::vector<std::string> assetsToUnloadResourcePaths;  // empty: destroying mode

    // Events
    engine::Event<> OnTemplateLoading;
    engine::Event<engine::Node*> OnTemplateLoaded;
    engine::Event<engine::Node*> OnTemplateUnloading;
    engine::Event<> OnTemplateUnloaded;
    engine::Event<const std::string&> OnAssetLoading;
    engine::Event<const std::string&> OnAssetLoaded;
    engine::Event<const std::string&> OnAssetUnloading;
    engine::Event<const std::string&> OnAssetUnloaded;
    engine::Event<engine::Node*> OnEnableLoadedObject;
    engine::Event<engine::Node*> OnDisableLoadedObject;

    void LoadTemplate();
    void UnloadTemplate();
    Status GetStatus() const { return status; }
    bool IsLoaded() const { return status == Status::Loaded; }
    bool IsLoading() const { return status == Status::Loading; }
    engine::Node* GetLoadedNode() const { return loadedObject.get(); }
    // Why the last load made no instance (the loader then stays Loading); empty otherwise.
    const std::string& LoadError() const { return loadError; }

    static void Describe(engine::Fields<TemplateLoader>& f);

protected:
    void Update() override;

    std::vector<engine::AssetRequestBase> resourceRequests;  // the loads in progress
    engine::AssetRequest<engine::Template> templateRequest;  // the template's, among them
    engine::Ref<engine::Node> loadedObject;
    bool unloadRequestedWhenLoading = false;
    Status status = Status::NotLoaded;
    // The destroyed instance's own assets are free only once it is gone, at the end of the frame:
    // sweep again in the first frame after that.
    engine::Ref<engine::Node> dyingInstance;
    bool sweepWhenGone = false;
    std::string loadError;

private:
    void Load();
    void Unload();
    void FinishLoading();
    bool KeepingMode() const { return !assetsToUnloadResourcePaths.empty(); }
    void DebugLog(const std::string& line) const;
};

}  // namespace Wendor
