// UI rectangles built from files land where their authored fields say, however the tree is
// put together: a canvas without an authored RectTransform, anchors without anchoredPosition,
// fields in any order, template roots instantiated under a canvas.
#include <string>

#include "AssetTestSupport.h"
#include "engine/assets/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

using namespace assettest;

namespace {

// Runs its tests on an 800 x 600 screen. The size is static state of Canvas, so TearDown resets it
// rather than leaving it to the tests that follow.
class UiPlacementTest : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        Canvas::SetScreenSize({800, 600});
    }
    void TearDown() override {
        Canvas::SetScreenSize({});
        AssetTest::TearDown();
    }
};

// ASSERT leaves just this helper, so a missing rect fails its own case and the caller's loop goes
// on.
void ExpectBounds(const RectTransform* rt, Rect want, const std::string& what) {
    ASSERT_TRUE(rt) << what;
    const Rect got = rt->WorldBounds();
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

// A scene with one canvas (800 x 600 screen, scale 1: world units are pixels) holding `child`.
std::string CanvasScene(bool canvasHasRect, const std::string& child) {
    // Without the flag the canvas node has no RectTransform in the file, and its children must
    // still be laid out against the full screen.
    return std::string(R"({"nodes": [{"name": "Canvas", "components": [)") +
           (canvasHasRect ? R"({"type": "RectTransform"}, )" : "") +
           R"({"type": "Canvas"}], "children": [)" + child + "]}]}";
}

// A rect's size is its anchor span times the parent's size, plus sizeDelta. Its pivot sits at the
// matching point between the anchors, moved by anchoredPosition. Anchors [0, 0] to [1, 0.5] with
// sizeDelta [-20, -10] give 800 - 20 = 780 by 300 - 10 = 290.
struct SceneCase {
    const char* what;
    bool canvasHasRect;
    const char* child;  // a node named "A", maybe with children
    const char* path;   // the rect checked, below the canvas
    // x and y are the lower left corner, with y pointing up: a bar 96 high at the top of the
    // screen has y = 600 - 96 = 504.
    Rect world;         // its expected world bounds
};

}  // namespace

TEST_F(UiPlacementTest, AuthoredRectsLandAtTheirAnchorsHoweverTheTreeIsBuilt) {
    // Anchors and pivot left out mean the centre, so the centred child starts at 400 + 5 - 20 =
    // 385 and 300 - 5 - 10 = 285. In the nested case A covers 100 to 300 by 50 to 150, and B, 10
    // smaller each way, covers 105 to 295 by 55 to 145. C's bottom-right corner is then at 295 - 1
    // = 294 and 55 + 1 = 56, so its left edge is at 274.
    const SceneCase cases[] = {
        {"canvas without a RectTransform, bottom-left anchored child", false,
         R"({"name": "A", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
             "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [40, 20],
             "anchoredPosition": [10, 10]}]})",
         "A", {10, 10, 40, 20}},
        {"canvas without a RectTransform, centred child", false,
         R"({"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [40, 20],
             "anchoredPosition": [5, -5]}]})",
         "A", {385, 285, 40, 20}},
        {"canvas without a RectTransform, stretched child and its corner", false,
         R"({"name": "A", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
             "anchorMax": [1, 1], "sizeDelta": [-20, -20]}],
             "children": [{"name": "B", "components": [{"type": "RectTransform",
               "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
               "sizeDelta": [30, 30]}]}]})",
         "A/B", {760, 560, 30, 30}},
        {"anchors without anchoredPosition: top-right corner", true,
         R"({"name": "A", "components": [{"type": "RectTransform", "anchorMin": [1, 1],
             "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [40, 20]}]})",
         "A", {760, 580, 40, 20}},
        {"anchors without anchoredPosition, centre pivot at the left edge", true,
         R"({"name": "A", "components": [{"type": "RectTransform", "anchorMin": [0, 0.5],
             "anchorMax": [0, 0.5], "sizeDelta": [40, 20]}]})",
         "A", {-20, 290, 40, 20}},
        {"anchors without anchoredPosition, under a canvas without a RectTransform", false,
         R"({"name": "A", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
             "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 96]}]})",
         "A", {0, 504, 800, 96}},
        {"anchors written after sizeDelta", true,
         R"({"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [-20, -10],
             "pivot": [0, 0], "anchorMax": [1, 0.5], "anchorMin": [0, 0],
             "anchoredPosition": [10, 5]}]})",
         "A", {10, 5, 780, 290}},
        {"anchors written before sizeDelta", true,
         R"({"name": "A", "components": [{"type": "RectTransform",
             "anchoredPosition": [10, 5], "anchorMin": [0, 0], "anchorMax": [1, 0.5],
             "pivot": [0, 0], "sizeDelta": [-20, -10]}]})",
         "A", {10, 5, 780, 290}},
        {"a node position gives way to the default anchoredPosition", true,
         R"({"name": "A", "position": [70, 80, 0], "components": [{"type": "RectTransform",
             "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
             "sizeDelta": [40, 20]}]})",
         "A", {0, 0, 40, 20}},
        {"nested rects: grandchild at its parent's bottom-right", true,
         R"({"name": "A", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
             "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 100],
             "anchoredPosition": [100, 50]}],
             "children": [{"name": "B", "components": [{"type": "RectTransform",
               "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-10, -10]}],
               "children": [{"name": "C", "components": [{"type": "RectTransform",
                 "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                 "sizeDelta": [20, 10], "anchoredPosition": [-1, 1]}]}]}]})",
         "A/B/C", {274, 56, 20, 10}},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A new file name for each case, so no scene loaded earlier can be returned in its place.
        const std::string file = "scenes/Case" + std::to_string(i++);
        Write(file + ".json", CanvasScene(c.canvasHasRect, c.child));
        auto roots = SceneLoader::Load(file);
        ASSERT_EQ(roots.size(), 1u) << c.what;
        // No world step runs between the load and the check, so the layout is brought up to date
        // by hand.
        Canvas::ForceUpdateCanvases();
        Node* n = roots[0]->Find(c.path);
        ASSERT_TRUE(n) << c.what;
        ExpectBounds(n->GetComponent<RectTransform>(), c.world, c.what);
        // Removes the canvas at once, so the next case does not load beside it.
        world.DestroyImmediate(roots[0]);
    }
}

TEST_F(UiPlacementTest, TemplateUiRootsKeepTheirAnchoredPositionUnderACanvas) {
    // The holder fills the screen, so the expected numbers are screen pixels: the bar moved down
    // by 10 has y = 600 - 10 - 96 = 494, and the dialog starts at 400 - 150 = 250 and 300 + 40 -
    // 100 = 240.
    struct Case {
        const char* what;
        const char* root;
        Rect world;
    } cases[] = {
        {"top bar pushed down",
         R"({"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
             "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 96],
             "anchoredPosition": [0, -10]}]})",
         {0, 494, 800, 96}},
        {"top bar without anchoredPosition",
         R"({"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
             "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 96]}]})",
         {0, 504, 800, 96}},
        {"centred dialog moved up",
         R"({"name": "Dialog", "components": [{"type": "RectTransform",
             "sizeDelta": [300, 200], "anchoredPosition": [0, 40]}]})",
         {250, 240, 300, 200}},
    };
    // Anchors at opposite corners with no sizeDelta make Holder exactly as large as the canvas,
    // 800 x 600.
    Write("scenes/Host.json", CanvasScene(true, R"({"name": "Holder", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
         "sizeDelta": [0, 0]}]})"));
    auto roots = SceneLoader::Load("scenes/Host");
    ASSERT_EQ(roots.size(), 1u);
    Node* holder = roots[0]->Find("Holder");
    ASSERT_TRUE(holder);
    int i = 0;
    for (const auto& c : cases) {
        const std::string file = "templates/Ui" + std::to_string(i++);
        Write(file + ".json", c.root);
        auto t = Assets::Load<Template>(file);
        // Built anew for each case because a position is set on it further down; the first
        // instance needs it unset, so that the template's anchoredPosition decides.
        InstantiateParams p;
        p.parent = holder;
        Node* n = Instantiate(*t.get(), p);
        ExpectBounds(n->GetComponent<RectTransform>(), c.world, c.what);
        // An explicit local position still places the root where the caller says.
        p.position = Vec3{0, 0, 0};
        Node* placed = Instantiate(*t.get(), p);
        // An explicit zero is not the same as no position: it overrides the authored offset. The
        // value is passed through unchanged, so an exact comparison holds.
        EXPECT_EQ(placed->localPosition(), (Vec3{0, 0, 0})) << c.what;
        // Both instances hang under the shared holder, so they are removed before the next
        // template is placed there.
        world.DestroyImmediate(n);
        world.DestroyImmediate(placed);
    }
}
