/*
 * Drives a template loader, authored in a scene file, through loading, unloading and the mode that
 * keeps its instance. Loading is asynchronous: a test calls LoadTemplate, steps frames until the
 * status changes, then compares the recorded events with the expected order. The fixture writes
 * the content files first, loads the scene next and attaches the event log last, before any test
 * starts a load. Unloading takes one of two paths, depending on whether
 * assetsToUnloadResourcePaths lists anything.
 */
#include "PoolTestSupport.h"
#include "engine/platform/Application.h"

using namespace pooltest;
using Wendor::TemplateLoader;
using Status = TemplateLoader::Status;

namespace {

// Records every loader event with the frame it came in.
struct EventLog {
    // An entry looks like "AssetLoaded:skins/red@12", where 12 is the frame count.
    std::vector<std::string> events;
    // A Ref turns empty once its node is destroyed, so a test can ask whether the instance is gone
    // without touching a dead pointer.
    Ref<Node> loadedInstance;
    void Attach(TemplateLoader& l) {
        // Copied into each handler because it is a local; the copies still point at this log,
        // which has to stay in place while the loader can fire.
        auto at = [this](std::string what) { events.push_back(what + "@" + std::to_string(Time::frameCount())); };
        l.OnTemplateLoading.Add([at] { at("TemplateLoading"); });
        l.OnTemplateLoaded.Add([this, at](Node* n) { loadedInstance = n; at("TemplateLoaded"); });
        l.OnTemplateUnloading.Add([at](Node*) { at("TemplateUnloading"); });
        l.OnTemplateUnloaded.Add([at] { at("TemplateUnloaded"); });
        l.OnAssetLoading.Add([at](const std::string& p) { at("AssetLoading:" + p); });
        l.OnAssetLoaded.Add([at](const std::string& p) { at("AssetLoaded:" + p); });
        l.OnAssetUnloading.Add([at](const std::string& p) { at("AssetUnloading:" + p); });
        l.OnAssetUnloaded.Add([at](const std::string& p) { at("AssetUnloaded:" + p); });
        l.OnEnableLoadedObject.Add([at](Node*) { at("EnableLoadedObject"); });
        l.OnDisableLoadedObject.Add([at](Node*) { at("DisableLoadedObject"); });
    }
    // The events without frame numbers.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // Cuts at the first '@', which is enough because no event name or asset path used here
        // contains one.
        for (const auto& e : events) out.push_back(e.substr(0, e.find('@')));
        return out;
    }
};

using Names = std::vector<std::string>;

class TemplateLoaderTest : public PoolFixture {
protected:
    void SetUp() override {
        PoolFixture::SetUp();
        Assets::RegisterKind(Skin::AssetKind());
        Write("skins/red.skin", "red");
        // The template's own rotation of 10 degrees differs from the loader's 90, so the tests can
        // tell which of the two the instance received.
        Write("templates/Face.json", R"({"name": "Face", "rotation": [0, 0, 10],
            "components": [{"type": "PoolProbe", "skin": "skins/red"}],
            "children": [{"name": "Mouth"}]})");
        // A loader authored in a scene: its fields come from the file
        Write("scenes/Slots.json", R"({"nodes": [{"name": "Slot", "components": [
            {"type": "TemplateLoader", "templateResourcePath": "templates/Face",
             "position": [1, 2, 0], "rotation": [0, 0, 90], "scale": [2, 2, 2]}]}]})");
        SceneLoader::Load("scenes/Slots");
        slot = world.FindNode("Slot");
        loader = slot->GetComponent<TemplateLoader>();
        // Attached before any test calls LoadTemplate, so the log also holds the first event.
        log.Attach(*loader);
    }

    Node* slot = nullptr;
    TemplateLoader* loader = nullptr;
    EventLog log;
};

}  // namespace

TEST_F(TemplateLoaderTest, LoadsInTheBackgroundAndPlacesTheInstanceUnderItsNode) {
    EXPECT_EQ(loader->GetStatus(), Status::NotLoaded);
    loader->LoadTemplate();
    // The status changes within the call, while the instance appears only after some frames.
    EXPECT_TRUE(loader->IsLoading());
    EXPECT_EQ(loader->GetLoadedNode(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return loader->IsLoaded(); }));

    Node* face = loader->GetLoadedNode();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->parent(), slot);
    EXPECT_EQ(face->localPosition(), (Vec3{1, 2, 0}));
    EXPECT_NEAR(face->localEulerAngles().z, 90.0f, 1e-3f);  // the loader's, not the template's
    EXPECT_EQ(face->localScale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(log.Names(), (Names{"TemplateLoading", "TemplateLoaded"}));
    EXPECT_EQ(log.loadedInstance.get(), face);

    // A second load while loaded does nothing
    loader->LoadTemplate();
    EXPECT_TRUE(loader->IsLoaded());

    // Unload: destroyed at the end of the frame; the template and its skin are dropped once the
    // instance is gone
    Ref<Node> faceRef = face;
    loader->UnloadTemplate();
    EXPECT_EQ(loader->GetStatus(), Status::NotLoaded);
    EXPECT_EQ(loader->GetLoadedNode(), nullptr);
    EXPECT_EQ(log.Names(), (Names{"TemplateLoading", "TemplateLoaded", "TemplateUnloading",
                                  "TemplateUnloaded"}));
    // The template has left the cache before the frame ends; the instance goes with the next Step,
    // and the skin is checked after one more.
    EXPECT_FALSE(Assets::IsLoaded("templates/Face"));
    world.Step();
    EXPECT_FALSE(faceRef);
    world.Step();
    EXPECT_FALSE(Assets::IsLoaded("skins/red"));
    // Unloading again does nothing
    loader->UnloadTemplate();
    // Still the two load events and the two unload events from above.
    EXPECT_EQ(log.events.size(), 4u);
}

TEST_F(TemplateLoaderTest, UnloadDuringLoadingRunsInTheFrameTheLoadFinishes) {
    loader->LoadTemplate();
    loader->UnloadTemplate();
    EXPECT_TRUE(loader->IsLoading());  // deferred
    ASSERT_TRUE(StepUntil([&] { return loader->GetStatus() == Status::NotLoaded; }));
    // An ASSERT, because the lines below index into the events and need all four to exist.
    ASSERT_EQ(log.Names(), (Names{"TemplateLoading", "TemplateLoaded", "TemplateUnloading",
                                  "TemplateUnloaded"}));
    // Made, announced and unloaded in one frame
    const auto frameOf = [&](size_t i) { return log.events[i].substr(log.events[i].find('@')); };
    // Entries 1 to 3 are TemplateLoaded, TemplateUnloading and TemplateUnloaded; equal "@"
    // suffixes mean the same frame.
    EXPECT_EQ(frameOf(1), frameOf(2));
    EXPECT_EQ(frameOf(1), frameOf(3));
    EXPECT_EQ(loader->GetLoadedNode(), nullptr);
    world.Step();
    EXPECT_FALSE(log.loadedInstance);
    EXPECT_EQ(slot->childCount(), 0);
}

TEST_F(TemplateLoaderTest, LoadAfterAnUnloadDuringLoadingKeepsTheInstance) {
    loader->LoadTemplate();
    loader->UnloadTemplate();
    loader->LoadTemplate();  // cancels the deferred unload
    // Waits for the end of loading rather than for IsLoaded, so a wrongly kept unload would also
    // end the wait and fail below.
    ASSERT_TRUE(StepUntil([&] { return !loader->IsLoading(); }));
    // A few more frames give a leftover deferred unload the chance to show itself.
    for (int i = 0; i < 3; ++i) world.Step();
    EXPECT_TRUE(loader->IsLoaded());
    ASSERT_NE(loader->GetLoadedNode(), nullptr);
    EXPECT_EQ(log.Names(), (Names{"TemplateLoading", "TemplateLoaded"}));
}

TEST_F(TemplateLoaderTest, KeepingModeDeactivatesAndReleasesOnlyTheListedAssets) {
    // A non-empty list switches UnloadTemplate to the keeping mode: the instance is deactivated
    // instead of destroyed, and the listed assets are unloaded.
    loader->assetsToUnloadResourcePaths = {"skins/red"};
    loader->LoadTemplate();
    ASSERT_TRUE(StepUntil([&] { return loader->IsLoaded(); }));
    Node* face = loader->GetLoadedNode();
    auto* probe = face->GetComponent<PoolProbe>();
    ASSERT_TRUE(probe->skin.isLoaded());

    loader->UnloadTemplate();
    EXPECT_EQ(loader->GetStatus(), Status::NotLoaded);
    EXPECT_EQ(loader->GetLoadedNode(), face);  // kept
    EXPECT_FALSE(face->activeSelf());
    EXPECT_FALSE(probe->skin.isLoaded());  // its asset left memory
    world.Step();
    // A destroyed instance would be gone after the frame above; finding its id proves that the
    // node was really kept.
    EXPECT_NE(Object::Find(face->id()), nullptr);

    // New file content shows that the second load reads from disk and does not bring back an old
    // copy.
    Write("skins/red.skin", "red again");
    loader->LoadTemplate();
    // The node already exists, but its asset still has to load, so the loader passes through the
    // loading state again.
    EXPECT_TRUE(loader->IsLoading());
    ASSERT_TRUE(StepUntil([&] { return loader->IsLoaded(); }));
    EXPECT_EQ(loader->GetLoadedNode(), face);
    EXPECT_TRUE(face->activeSelf());
    ASSERT_TRUE(probe->skin.isLoaded());
    EXPECT_EQ(probe->skin->text, "red again");

    // The node is disabled before its asset is unloaded and enabled only after the asset is back.
    // The template events do not repeat, because the template is not loaded a second time.
    EXPECT_EQ(log.Names(), (Names{"TemplateLoading", "TemplateLoaded", "DisableLoadedObject",
                                  "AssetUnloading:skins/red", "AssetUnloaded:skins/red",
                                  "AssetLoading:skins/red", "AssetLoaded:skins/red",
                                  "EnableLoadedObject"}));
}

TEST_F(TemplateLoaderTest, AMissingTemplateIsReportedAndTheLoaderNeverFinishes) {
    std::vector<std::string> lines;
    Log::ScopedSink sink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    TemplateLoader::debug = true;
    loader->templateResourcePath = "templates/Missing";
    loader->LoadTemplate();
    // The debug line that announces the load may name the path too, so lines with "Loading" are
    // skipped and only the failure report ends the wait.
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& l : lines)
            if (l.find("templates/Missing") != std::string::npos && l.find("Loading") == std::string::npos)
                return true;
        return false;
    }));
    for (int i = 0; i < 5; ++i) world.Step();
    // A failed load leaves the status at loading, so code that waits for IsLoaded alone would wait
    // forever.
    EXPECT_TRUE(loader->IsLoading());
    EXPECT_EQ(loader->GetLoadedNode(), nullptr);
    bool assetNull = false;
    for (const auto& l : lines) assetNull = assetNull || l.find("Slot loaded. ASSET = NULL") != std::string::npos;
    if (Application::isDebugBuild) EXPECT_TRUE(assetNull);
}

TEST_F(TemplateLoaderTest, DebugLinesNameTheNodeAndTheAssets) {
    if (!Application::isDebugBuild) GTEST_SKIP() << "release builds write no debug lines";
    std::vector<std::string> lines;
    Log::ScopedSink sink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    TemplateLoader::debug = true;
    loader->LoadTemplate();
    ASSERT_TRUE(StepUntil([&] { return loader->IsLoaded(); }));
    // Set only after the first load, so the unload and load that follow take the keeping path and
    // log the skin instead of the node.
    loader->assetsToUnloadResourcePaths = {"skins/red"};
    loader->UnloadTemplate();
    loader->LoadTemplate();
    ASSERT_TRUE(StepUntil([&] { return loader->IsLoaded(); }));
    const char* expected[] = {"- Loading Slot", "- Slot loaded", "- Unloading skins/red",
                              "- Loading skins/red", "- skins/red loaded"};
    // The exact count also proves that no other line was written, such as one for unloading the
    // node.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // Only the end of each line is compared, so whatever the log puts in front does not
        // matter.
        EXPECT_EQ(l.substr(l.size() - std::string(expected[i]).size()), expected[i]) << l;
    }
}
