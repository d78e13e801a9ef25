/*
 * Runs the load and unload cycle of one template instance as a small state machine. The public
 * calls start work or leave a flag; Update polls the requests and hands over to FinishLoading once
 * they are done, which makes or reactivates the instance and then carries out a waiting unload.
 * Whether loadedObject is set decides if the template or the listed assets are loaded, and the
 * same test picks the matching branch at the finish.
 */
#include "framework/pool/TemplateLoader.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/render/SpriteSheet.h"
#include "framework/logging/Logger.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(TemplateLoader);

void TemplateLoader::Describe(engine::Fields<TemplateLoader>& f) {
    f.Field("position", &TemplateLoader::position)
        .Field("rotation", &TemplateLoader::rotation)
        .Field("scale", &TemplateLoader::scale)
        .Field("templateResourcePath", &TemplateLoader::templateResourcePath)
        .Field("assetsToUnloadResourcePaths", &TemplateLoader::assetsToUnloadResourcePaths);
}

void TemplateLoader::DebugLog(const std::string& line) const {
    if (debug) Logger::Write(line);
}

void TemplateLoader::LoadTemplate() {
    if (status == Status::NotLoaded) Load();
    unloadRequestedWhenLoading = false;  // a load cancels a pending unload
}

// A running load is not interrupted: the wish is noted and FinishLoading acts on it. Under
// NotLoaded the call does nothing.
void TemplateLoader::UnloadTemplate() {
    if (status == Status::Loading)
        unloadRequestedWhenLoading = true;
    else if (status == Status::Loaded)
        Unload();
}

void TemplateLoader::Load() {
    loadError.clear();
    if (!loadedObject) {
        DebugLog("Loading " + node()->name());
        OnTemplateLoading();
        // Held twice: Update polls the untyped list, while FinishLoading takes the asset from the
        // typed request.
        templateRequest = engine::Assets::LoadAsync<engine::Template>(templateResourcePath);
        resourceRequests.push_back(templateRequest);
    } else {
        for (const auto& path : assetsToUnloadResourcePaths) {
            DebugLog("Loading " + path);
            OnAssetLoading(path);
            resourceRequests.push_back(engine::Assets::LoadAsync(path));
        }
    }
    status = Status::Loading;
}

void TemplateLoader::Update() {
    // This stands before the status check because an unload leaves the status NotLoaded, and the
    // return below would skip the sweep.
    if (sweepWhenGone && !dyingInstance) {
        sweepWhenGone = false;
        engine::Assets::UnloadUnusedAssets();
        engine::SpriteSheet::ReleaseUnused();
#ifdef __GLIBC__
        // The pictures were decoded on worker threads, whose heaps keep freed memory unless asked.
        malloc_trim(0);
#endif
    }
    // A failed load leaves the status at Loading with an empty list; without the second test the
    // loop would pass at once and FinishLoading would report an error every frame.
    if (status != Status::Loading || resourceRequests.empty()) return;
    for (const auto& r : resourceRequests)
        if (!r.isDone()) return;
    FinishLoading();
}

void TemplateLoader::FinishLoading() {
    if (!loadedObject) {
        auto tmpl = templateRequest.asset();
        if (!tmpl) {
            DebugLog(node()->name() + " loaded. ASSET = NULL");
            loadError = "no template at '" + templateResourcePath + "': " + templateRequest.error();
            engine::Log::Error("TemplateLoader '" + node()->Path() + "': " + loadError);
            resourceRequests.clear();  // reported once; the loader stays Loading
            templateRequest = {};
            return;
        }
        engine::Node* instance = nullptr;
        try {
            instance =
                engine::Instantiate(*tmpl, node(), position, engine::Quat::Euler(rotation), scale);
        } catch (const engine::AssetError& e) {
            loadError = e.what();
            engine::Log::Error("TemplateLoader '" + node()->Path() + "': " + loadError);
            resourceRequests.clear();
            templateRequest = {};
            return;
        }
        loadedObject = instance;
        DebugLog(node()->name() + " loaded");
        OnTemplateLoaded(instance);
    } else {
        for (const auto& path : assetsToUnloadResourcePaths) {
            DebugLog(path + " loaded");
            OnAssetLoaded(path);
        }
        loadedObject->SetActive(true);
        OnEnableLoadedObject(loadedObject.get());
    }
    resourceRequests.clear();
    templateRequest = {};
    status = Status::Loaded;
    // The loaded events above run while the status is still Loading, so an UnloadTemplate called
    // by a handler only sets this flag and is carried out here.
    if (unloadRequestedWhenLoading) {
        unloadRequestedWhenLoading = false;
        Unload();
    }
}

void TemplateLoader::Unload() {
    if (KeepingMode() && loadedObject) {
        OnDisableLoadedObject(loadedObject.get());
        loadedObject->SetActive(false);
        for (const auto& path : assetsToUnloadResourcePaths) {
            DebugLog("Unloading " + path);
            OnAssetUnloading(path);
            engine::Assets::Release(path);
            OnAssetUnloaded(path);
        }
    } else {
        DebugLog("Unloading " + node()->name());
        OnTemplateUnloading(loadedObject.get());
        // loadedObject is cleared below, so a second ref is needed for Update to see when the node
        // is really gone.
        dyingInstance = loadedObject;
        sweepWhenGone = true;
        engine::Destroy(loadedObject.get());
        // Cleared at once because the node lives until the end of the frame: a LoadTemplate before
        // then would otherwise take it for a kept instance and not load the template.
        loadedObject = nullptr;
        engine::Assets::UnloadUnusedAssets();
        engine::SpriteSheet::ReleaseUnused();
        OnTemplateUnloaded();
    }
    // The status changes after the events, so a LoadTemplate called from one of their handlers
    // starts nothing.
    status = Status::NotLoaded;
}

}  // namespace Wendor
