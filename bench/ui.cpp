// A full screen of UI (about 100 elements: a toolbar, a list of rows with labels and buttons,
// a dialog with an input field) measured step by step: layout, hit testing, building and
// submitting the draw items, and the whole drawn frame in the headless display.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderQueue.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHitTester.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;

namespace {

// Holds the whole test screen. It owns the display and the world; canvas and graphics are plain
// pointers to components living in that world, so they are valid only while it exists.
struct UiScreen {
    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
    Canvas* canvas = nullptr;
    std::vector<Graphic*> graphics;
    int elements = 0;

    UiScreen() {
        display =
            std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 540, 960});
        world = std::make_unique<World>();
        display->Attach(*world);
        Node* cam = Node::Create("Main Camera");
        cam->SetPosition({0, 0, -10});
        cam->AddComponent<Camera>()->isMainCamera = true;
        Node* root = Node::Create("Canvas");
        // The reference size equals the 540 x 960 display, so one canvas unit is one pixel and the
        // sizes below can be read as pixels.
        root->AddComponent<CanvasScaler>()->referenceResolution = {540, 960};
        canvas = root->AddComponent<Canvas>();

        // Toolbar: a row of five buttons with labels.
        Node* bar = Panel("ToolBar", root, {0, 1}, {1, 1}, {0, 80});
        auto* h = bar->AddComponent<HorizontalLayoutGroup>();
        h->padding = {10, 10, 10, 10};
        h->spacing = 8;
        for (int i = 0; i < 5; ++i) Button(bar, "Tool " + std::to_string(i));

        // A masked list of 20 rows: image, label with outline, button with label.
        Node* list = Panel("List", root, {0, 0}, {1, 1}, {-40, -300});
        list->AddComponent<RectMask>();
        Node* grid = Node::Create("Grid", list);
        auto* g = grid->AddComponent<GridLayoutGroup>();
        // The list is 540 - 40 = 500 wide, one full cell, and 960 - 300 = 660 high. Twenty rows
        // need 20 * 60 + 19 * 4 = 1276, so part of them falls outside the mask.
        g->cellSize = {500, 60};
        g->spacing = {0, 4};
        g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        g->constraintCount = 1;
        auto* grt = RectTransform::Of(grid);
        grt->SetAnchors({0, 0}, {1, 1});
        grt->SetSizeDelta({0, 0});
        for (int i = 0; i < 20; ++i) {
            Node* row = Node::Create("Row", grid);
            Add<Image>(row)->color = Color::FromBytes(250, 250, 250);
            auto* v = row->AddComponent<HorizontalLayoutGroup>();
            v->padding = {8, 8, 8, 8};
            Node* name = Node::Create("Name", row);
            auto* l = Add<Label>(name);
            // Row 3 reads "Recording 3 0:13"; the color tags make each of these labels rich text
            // with two colors.
            l->text = "Recording " + std::to_string(i) + " <color=#808080>0:1" +
                      std::to_string(i % 10) + "</color>";
            l->fontSize = 22;
            name->AddComponent<Outline>();
            Button(row, "Play");
        }

        // A dialog with a title, an input field and two buttons.
        Node* dialog = Panel("Dialog", root, {0.5f, 0}, {0.5f, 0}, {480, 200});
        // With the centered pivot and a height of 200, the dialog spans 20 to 220 above the bottom
        // edge, over the list.
        RectTransform::Of(dialog)->SetAnchoredPosition({0, 120});
        Add<Image>(dialog);
        auto* dv = dialog->AddComponent<VerticalLayoutGroup>();
        dv->padding = {12, 12, 12, 12};
        dv->spacing = 6;
        Add<Label>(Node::Create("Title", dialog))->text = "<b>Save recording</b>";
        Node* input = Node::Create("InputField", dialog);
        Add<Image>(input);
        auto* field = input->AddComponent<InputField>();
        field->textComponent = Add<Label>(Node::Create("Text", input));
        field->SetText("My recording");
        Node* buttons = Node::Create("Buttons", dialog);
        buttons->AddComponent<HorizontalLayoutGroup>()->spacing = 10;
        Button(buttons, "Cancel");
        Button(buttons, "OK");

        // A filtered run may begin with hit testing or submitting, which never step the world, so
        // the canvases are brought up to date here.
        Canvas::ForceUpdateCanvases();
        // Collected once, so graphics added later would be neither submitted nor counted. The
        // images and labels made above come to 98: 10 in the toolbar, 80 in the rows and 8 in the
        // dialog.
        root->GetComponentsInChildren<Graphic>(graphics);
        elements = static_cast<int>(graphics.size());
    }
    // The display lets go of the world while both still exist; only then is the world destroyed,
    // and the display last.
    ~UiScreen() {
        display->Detach();
        world.reset();
        display.reset();
    }

    // RectTransform::Of is called for its effect on the node, before the component is added; its
    // result is not needed.
    template <class T>
    T* Add(Node* n) {
        RectTransform::Of(n);
        return n->AddComponent<T>();
    }
    Node* Panel(const char* name, Node* parent, Vec2 aMin, Vec2 aMax, Vec2 delta) {
        Node* n = Node::Create(name, parent);
        auto* rt = RectTransform::Of(n);
        rt->SetAnchors(aMin, aMax);
        // A panel anchored to the top edge hangs down from it: the 80-high toolbar covers 880 to
        // 960 instead of being half off the screen.
        rt->SetPivot({0.5f, aMin.y == 1 ? 1.0f : 0.5f});
        rt->SetSizeDelta(delta);
        return n;
    }
    void Button(Node* parent, const std::string& text) {
        Node* b = Node::Create("Button", parent);
        Add<Image>(b)->color = Color::FromBytes(60, 120, 220);
        // Qualified because inside this struct the plain name means the member function.
        b->AddComponent<engine::Button>();
        auto* l = Add<Label>(Node::Create("Label", b));
        l->text = text;
        l->alignment = TextAnchor::MiddleCenter;
        auto* rt = RectTransform::Of(l->node());
        // Stretched anchors with a zero size delta make the label follow whatever size the button
        // is given.
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
    }
};

// Built on first use and shared by all the benchmarks here, so its construction stays outside the
// timed loops and changes made by one benchmark carry over to the next.
UiScreen& TheScreen() {
    static UiScreen s;
    return s;
}

void BM_UiLayout(benchmark::State& state) {
    UiScreen& s = TheScreen();
    for (auto _ : state) LayoutRebuilder::ForceRebuild(s.canvas->node());
    state.counters["elements"] = s.elements;
}
BENCHMARK(BM_UiLayout);

void BM_UiHitTest(benchmark::State& state) {
    UiScreen& s = TheScreen();
    std::vector<UiHit> hits;
    int i = 0;
    for (auto _ : state) {
        // Spreads the points over the screen in a repeatable order: i = 15 gives x = 555 % 540 =
        // 15 and y = 1365 % 960 = 405.
        const Vec2 p{static_cast<float>((i * 37) % 540), static_cast<float>((i * 91) % 960)};
        UiHitTester::RaycastAll(p, hits);
        benchmark::DoNotOptimize(hits.data());
        ++i;
    }
    state.counters["elements"] = s.elements;
}
BENCHMARK(BM_UiHitTest);

void BM_UiSubmit(benchmark::State& state) {
    UiScreen& s = TheScreen();
    RenderQueue q;
    for (auto _ : state) {
        // Without this the queue would grow with every pass, and the items counter read after the
        // loop would no longer describe a single screen.
        q.Clear();
        for (Graphic* g : s.graphics) g->Submit(q);
        benchmark::DoNotOptimize(q.items().data());
    }
    state.counters["items"] = static_cast<double>(q.size());
}
BENCHMARK(BM_UiSubmit);

void BM_UiFrame(benchmark::State& state) {
    UiScreen& s = TheScreen();
    for (auto _ : state) s.world->Step();
    // Taken from the last frame drawn, not summed over the iterations.
    state.counters["items"] = s.display->sceneRenderer().lastStats().items;
}
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
