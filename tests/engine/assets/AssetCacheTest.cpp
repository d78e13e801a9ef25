#include "AssetTestSupport.h"
#include "engine/assets/SceneLoader.h"

using namespace assettest;

namespace {
// The background-loading cases, also run under ThreadSanitizer.
class AssetsThreaded : public AssetTest {};
}  // namespace

// Background loads: decoded on a worker, handed over on the main thread while frames run.
TEST_F(AssetsThreaded, BackgroundLoadsDecodeOnAWorkerAndFinishOnTheMainThread) {
    Assets::RegisterKind(TextAsset::AssetKind());
    constexpr int N = 24;
    for (int i = 0; i < N; ++i) Write("notes/n" + std::to_string(i) + ".txt", "note " + std::to_string(i));
    Write("notes/bad.txt", "BAD data");
    const int offMainBefore = TextAsset::decodedOffMainThread.load();

    std::vector<AssetRequest<TextAsset>> requests;
    for (int i = 0; i < N; ++i) requests.push_back(Assets::LoadAsync<TextAsset>("notes/n" + std::to_string(i)));
    auto again = Assets::LoadAsync<TextAsset>("notes/n3");  // joins the running load
    auto bad = Assets::LoadAsync<TextAsset>("notes/bad");
    auto missing = Assets::LoadAsync<TextAsset>("notes/none");
    // A synchronous load of a path queued in the background takes it over (or waits for it)
    auto now = Assets::Load<TextAsset>("notes/n" + std::to_string(N - 1));
    ASSERT_TRUE(now.isLoaded());
    EXPECT_EQ(now->text, "note " + std::to_string(N - 1));

    for (auto& r : requests) EXPECT_GE(r.progress(), 0.0f);
    ASSERT_TRUE(StepUntil([&] {
        bool all = again.isDone() && bad.isDone() && missing.isDone();
        for (auto& r : requests) all = all && r.isDone();
        return all;
    }));
    for (int i = 0; i < N; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(requests[i].progress(), 1.0f);
        EXPECT_FALSE(requests[i].failed()) << requests[i].error();
        ASSERT_TRUE(requests[i].asset());
        EXPECT_EQ(requests[i].asset()->text, "note " + std::to_string(i));
    }
    EXPECT_EQ(again.asset(), requests[3].asset());  // one slot, one decode
    EXPECT_TRUE(bad.failed());
    EXPECT_NE(bad.error().find("refused by the test loader"), std::string::npos) << bad.error();
    EXPECT_EQ(bad.asset(), nullptr);
    EXPECT_TRUE(missing.failed());
    EXPECT_NE(missing.error().find("notes/none.txt"), std::string::npos) << missing.error();
    // At least one decode ran on a worker (the synchronous one may have run here)
    EXPECT_GT(TextAsset::decodedOffMainThread.load(), offMainBefore);
    EXPECT_GE(Assets::WorkerCount(), 1u);
    EXPECT_LE(Assets::WorkerCount(), 2u);
}

TEST_F(AssetsThreaded, ScenesLoadInTheBackgroundAndAreBuiltOnTheMainThread) {
    Write("scenes/Async.json", R"({"nodes": [{"name": "Loaded", "children": [{"name": "Child",
        "components": [{"type": "FieldProbe", "target": "Loaded"}]}]}]})");
    Write("scenes/Broken.json", R"({"nodes": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    auto op = SceneLoader::LoadAsync("scenes/Async");
    auto broken = SceneLoader::LoadAsync("scenes/Broken");
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(world.FindNode("Loaded"), nullptr);  // never built outside a frame
    ASSERT_TRUE(StepUntil([&] { return op.isDone() && broken.isDone(); }));
    EXPECT_TRUE(op.error().empty()) << op.error();
    ASSERT_EQ(op.roots().size(), 1u);
    Node* loaded = world.FindNode("Loaded");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Find("Child")->GetComponent<FieldProbe>()->awakeTarget, "Loaded");
    EXPECT_TRUE(broken.failed());
    EXPECT_NE(broken.error().find("unknown component type"), std::string::npos) << broken.error();
    EXPECT_EQ(world.FindNode("X"), nullptr);
}

// What nothing holds is dropped; a release unloads even a held asset, and a reload refills the
// same refs.
TEST_F(AssetTest, ReleaseAndUnloadUnusedAssets) {
    Assets::RegisterKind(TextAsset::AssetKind());
    Write("notes/a.txt", "A");
    Write("notes/b.txt", "B");
    Write("templates/T.json", R"({"name": "T"})");

    auto a = Assets::Load<TextAsset>("notes/a");
    Assets::Load<TextAsset>("notes/b");  // nothing keeps this one
    auto pinned = Assets::Load<Template>("templates/T").get();  // a copy of the data holds it too
    EXPECT_EQ(Assets::LoadedCount(), 3u);

    EXPECT_EQ(Assets::UnloadUnusedAssets(), 1u);
    EXPECT_FALSE(Assets::IsLoaded("notes/b"));
    EXPECT_TRUE(Assets::IsLoaded("notes/a"));
    EXPECT_TRUE(Assets::IsLoaded("templates/T"));
    EXPECT_EQ(Assets::Find<Template>("templates/T").get(), pinned);  // still the same object

    pinned.reset();
    EXPECT_EQ(Assets::UnloadUnusedAssets(), 1u);
    EXPECT_FALSE(Assets::IsLoaded("templates/T"));

    // Release unloads what a ref still points at; the ref reads null, and a reload (untyped, as
    // a kept instance's loader does it) fills the same ref again.
    auto copy = a;
    EXPECT_EQ(Assets::Release("notes/a"), 1u);
    EXPECT_FALSE(a.isLoaded());
    EXPECT_FALSE(copy.isLoaded());
    EXPECT_EQ(a.path(), "notes/a");
    Write("notes/a.txt", "A2");
    auto reload = Assets::LoadAsync("notes/a");
    ASSERT_TRUE(StepUntil([&] { return reload.isDone(); }));
    EXPECT_FALSE(reload.failed()) << reload.error();
    ASSERT_TRUE(a.isLoaded());
    EXPECT_EQ(a->text, "A2");
    EXPECT_EQ(copy->text, "A2");

    // Releasing what nobody refers to forgets it entirely
    a = {};
    copy = {};
    reload = {};  // a finished request still refers to its asset
    Assets::Release("notes/a");
    EXPECT_FALSE(Assets::IsLoaded("notes/a"));
    EXPECT_TRUE(Assets::Find<TextAsset>("notes/a").isNull());
    auto none = Assets::LoadAsync("notes/unknown");
    EXPECT_TRUE(none.isDone());
    EXPECT_TRUE(none.failed());
}

TEST_F(AssetTest, ReferencedAssetsAreHeldByTheirComponents) {
    Assets::RegisterKind(TextAsset::AssetKind());
    Write("notes/held.txt", "held");
    Write("templates/Holder.json", R"({"name": "Holder", "components": [
        {"type": "FieldProbe", "note": "notes/held"}]})");
    auto holder = Assets::Load<Template>("templates/Holder").get();
    Node* n = Instantiate(*holder);
    holder.reset();
    Assets::UnloadUnusedAssets();
    EXPECT_TRUE(Assets::IsLoaded("notes/held"));     // the instance's component refers to it
    EXPECT_FALSE(Assets::IsLoaded("templates/Holder"));  // instances do not hold their template
    Destroy(n);
    world.Step();
    Assets::UnloadUnusedAssets();
    EXPECT_FALSE(Assets::IsLoaded("notes/held"));
}
