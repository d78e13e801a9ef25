// The background's colour of the day, its radial painting, and the tint of character items by
// their distance from the centre.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "app/characters/themes/BackgroundSpriteThemer.h"
#include "app/characters/themes/ColorGradientTable.h"
#include "app/characters/themes/SwipePanelItemColor.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/math/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/RenderFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "framework/input/TouchArea.h"
#include "framework/persistence/Preferences.h"
#include "support/TestSupport.h"

namespace {

using engine::Color;
using engine::SettingsStore;
using Gradient = BackgroundSpriteThemer::ColorGradient;
using Wendor::Preferences;
namespace chr = std::chrono;

// Builds a wall-clock time from calendar parts with no time zone conversion, so 5:59 in a test
// means 5:59 wherever it runs.
Wendor::DateTime When(int y, unsigned m, unsigned d, int hour, int minute) {
    return Wendor::DateTime(chr::local_days(chr::year(y) / m / d).time_since_epoch() +
                            chr::hours(hour) + chr::minutes(minute));
}

// Dereferences the parse result unchecked, so it takes only well-formed "#RRGGBB" strings.
Color Hex(const char* s) { return *BackgroundSpriteThemer::ParseHex(s); }

// Five pairs, told apart by their centre colours; edges distinct unless a test says otherwise.
std::vector<Gradient> FivePairs() {
    return {{Hex("#100000"), Hex("#A00000")},
            {Hex("#110000"), Hex("#00A000")},
            {Hex("#120000"), Hex("#0000A0")},
            {Hex("#130000"), Hex("#A0A000")},
            {Hex("#140000"), Hex("#00A0A0")}};
}

// Runs a themer against a private settings directory and a clock the test sets. Assigning `now`
// moves time; the themer looks at it when its node is activated, on a resume, or when asked to
// refresh.
class ThemerTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine::Application::SetPersistentDataPath(dir.path().string());
        SettingsStore::Unload();
        // Reads the member on each call, so a later assignment to `now` is seen without installing
        // the clock again.
        BackgroundSpriteThemer::clock = [this] { return now; };
    }
    void TearDown() override {
        // The clock is static and its lambda holds this fixture, so it must be cleared before the
        // fixture is gone.
        BackgroundSpriteThemer::clock = nullptr;
        RenderFixture::TearDown();
        SettingsStore::Unload();
        engine::Application::SetPersistentDataPath("");
    }

    // Configures the themer while its node is inactive, since activation already picks, paints and
    // announces a pair. Settings that it should find must therefore be stored before this call.
    BackgroundSpriteThemer* MakeThemer(std::vector<Gradient> table, int first = 0) {
        engine::Node* n = engine::Node::Create("Background");
        n->SetPosition({0, 0, 10});
        n->SetActive(false);
        n->AddComponent<engine::SpriteRenderer>();
        auto* t = n->AddComponent<BackgroundSpriteThemer>();
        t->colorGradients = std::move(table);
        t->firstIndex = first;
        t->textureHeight = 32;
        // Zeroed before activation, so the first announcement is counted too.
        changes = 0;
        t->OnColorChanged.Add([this] { ++changes; });
        n->SetActive(true);
        return t;
    }
    // Writes what an earlier run would have left behind: the date as yyyymmdd, then the centre and
    // edge colours.
    void Store(const std::string& date, const std::string& c1, const std::string& c2) {
        SettingsStore::SetString(Preferences::KEY_LAST_BACKGROUND_COLOR_DATE, date);
        SettingsStore::SetString(Preferences::KEY_LAST_BACKGROUND_COLOR_01, c1);
        SettingsStore::SetString(Preferences::KEY_LAST_BACKGROUND_COLOR_02, c2);
    }
    static std::string Stored(const std::string& key) { return SettingsStore::GetString(key); }

    testsupport::TempDir dir;
    Wendor::DateTime now = When(2026, 3, 2, 12, 0);
    int changes = 0;
};

// With nothing stored, the pair comes from firstIndex and not from a random draw. GetColor hands
// out the edge colour, which is what items and scenery are tinted with.
TEST_F(ThemerTest, TheFirstStartPaintsTheFirstPairAndStoresItWithToday) {
    auto* t = MakeThemer(FivePairs(), 2);
    ASSERT_TRUE(t->currentColorGradient());
    EXPECT_EQ(*t->currentColorGradient(), FivePairs()[2]);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_DATE), "20260302");
    EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_01), "#120000");
    EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_02), "#0000A0");
    EXPECT_EQ(t->GetColor(), FivePairs()[2].color2);
    // It outlasts the run.
    SettingsStore::Unload();
    EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_02), "#0000A0");
}

// One start of the themer: what is stored, what time it is, and whether the stored pair survives.
struct DayCase {
    const char* name;
    const char* storedDate;
    const char* stored1;
    const char* stored2;
    Wendor::DateTime now;
    bool keepsStored;  // else a pair is chosen anew and stored with today's date
};

// A pair dated D holds up to and including 6:00 on the day after D. Dated 1 March, it is kept on 2
// March at 6:00 and replaced at 6:01. The stored colours are in none of the five pairs, so a kept
// pair can't be mistaken for a new one.
const DayCase kDays[] = {
    {"the next morning before six keeps the day's pair", "20260301", "#FFEEDD", "#123456",
     When(2026, 3, 2, 5, 59), true},
    {"six o'clock sharp still keeps it", "20260301", "#FFEEDD", "#123456", When(2026, 3, 2, 6, 0),
     true},
    {"after six a new pair is chosen", "20260301", "#FFEEDD", "#123456", When(2026, 3, 2, 6, 1),
     false},
    {"across a month end", "20260228", "#FFEEDD", "#123456", When(2026, 3, 1, 5, 0), true},
    {"an empty date counts as long ago", "", "#FFEEDD", "#123456", When(2026, 3, 2, 0, 0), false},
    {"an unreadable date counts as long ago", "2026-03-01", "#FFEEDD", "#123456",
     When(2026, 3, 1, 12, 0), false},
    {"a stored date in the future keeps the pair", "20270101", "#FFEEDD", "#123456",
     When(2026, 3, 1, 12, 0), true},
};

TEST_F(ThemerTest, TheDaysPairLastsUntilSixTheNextMorning) {
    for (const auto& c : kDays) {
        SCOPED_TRACE(c.name);
        SettingsStore::DeleteAll();
        Store(c.storedDate, c.stored1, c.stored2);
        now = c.now;
        auto* t = MakeThemer(FivePairs(), 0);
        ASSERT_TRUE(t->currentColorGradient());
        const Gradient stored{Hex(c.stored1), Hex(c.stored2)};
        if (c.keepsStored) {
            EXPECT_EQ(*t->currentColorGradient(), stored);
            EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_DATE), c.storedDate);
        } else {
            // The draw is not seeded here, so the test only asks that the new pair comes from the
            // table.
            const auto pairs = FivePairs();
            EXPECT_NE(std::find(pairs.begin(), pairs.end(), *t->currentColorGradient()),
                      pairs.end());
            const chr::year_month_day ymd{chr::floor<chr::days>(c.now)};
            // Eight digits and the terminating null.
            char today[9];
            std::snprintf(today, sizeof today, "%04d%02u%02u", static_cast<int>(ymd.year()),
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
            EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_DATE), today);
            EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_02),
                      BackgroundSpriteThemer::ToHex(t->currentColorGradient()->color2));
        }
        // Removed within the loop, so the next case starts with no themer left from this one.
        engine::World::Current()->DestroyImmediate(t->node());
    }
}

// In turn: empty, a digit short, no hash, a digit that isn't hexadecimal, a digit too many. One
// bad colour discards the whole pair, even though the first is readable and the date is today's.
// The themer then behaves as on a first start and takes firstIndex.
TEST_F(ThemerTest, UnreadableStoredColoursCountAsNoPair) {
    for (const char* bad : {"", "#12345", "123456", "#12345G", "#1234567"}) {
        SCOPED_TRACE(bad);
        SettingsStore::DeleteAll();
        Store("20260302", "#FFFFFF", bad);
        auto* t = MakeThemer(FivePairs(), 4);
        EXPECT_EQ(*t->currentColorGradient(), FivePairs()[4]);
        EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_01), "#140000");
        engine::World::Current()->DestroyImmediate(t->node());
    }
}

// The seed whose first draw among n pairs is `index`.
uint32_t SeedDrawing(int index, int n) {
    // Ends only if `index` lies in [0, n). The search leaves the generator one draw on, so the
    // caller has to seed it again with the result.
    for (uint32_t seed = 1;; ++seed) {
        engine::Random::Seed(seed);
        if (engine::Random::Range(0, n) == index) return seed;
    }
}

// Repetition is judged by the edge colour alone. If the drawn pair's edge equals the stored one,
// the index moves on by three, modulo the table size: 3 becomes 6 % 5 = 1, and 4 becomes 7 % 5 =
// 2.
TEST_F(ThemerTest, ANewPairNeverRepeatsYesterdaysEdgeColour) {
    struct Case {
        const char* name;
        const char* storedEdge;
        int drawn;
        int expected;
    };
    const Case cases[] = {
        {"drawing yesterday's pair takes the one three further on", "#A0A000", 3, 1},
        {"drawing yesterday's pair near the end wraps around", "#00A0A0", 4, 2},
        {"drawing another pair keeps it", "#A0A000", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore::DeleteAll();
        // Ten days old, so the pair has expired and a new one is drawn, but its edge colour still
        // counts as the one to avoid.
        Store("20260220", "#000000", c.storedEdge);
        // Must come right before the themer is made, so that its draw is the first after seeding.
        engine::Random::Seed(SeedDrawing(c.drawn, 5));
        auto* t = MakeThemer(FivePairs(), 0);
        EXPECT_EQ(*t->currentColorGradient(), FivePairs()[static_cast<size_t>(c.expected)]);
        engine::World::Current()->DestroyImmediate(t->node());
    }
}

// A resume checks the day again. At 23:00 the pair dated that day still holds, so there is no
// announcement; at 7:00 the next morning it has expired. The edge colour is then sure to differ,
// since a new pair avoids the stored one.
TEST_F(ThemerTest, AResumeOnTheSameDayNeitherRepaintsNorAnnounces) {
    auto* t = MakeThemer(FivePairs(), 1);
    const auto painted = *t->currentColorGradient();
    changes = 0;
    engine::Application::NotifyPause(true);
    now = When(2026, 3, 2, 23, 0);
    engine::Application::NotifyPause(false);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(*t->currentColorGradient(), painted);
    // The next day after six it changes, once, and says so.
    engine::Application::NotifyPause(true);
    now = When(2026, 3, 3, 7, 0);
    engine::Application::NotifyPause(false);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(t->currentColorGradient()->color2, painted.color2);
}

TEST_F(ThemerTest, DebugPairsAreForcedOnlyInDebugBuildsAndNeverStored) {
    auto* t = MakeThemer(FivePairs(), 0);
    t->SetDebugIndex(7);  // outside the table: ignored
    // -1 means that no pair is forced.
    EXPECT_EQ(t->debugIndex, -1);
    // Steps from -1 to entry 0 in debug builds; further down, the step from 4, the last entry,
    // wraps round to 0.
    t->NextDebugColorGradient();
    if constexpr (engine::Application::isDebugBuild) {
        EXPECT_EQ(*t->currentColorGradient(), FivePairs()[0]);
        t->SetDebugIndex(4);
        EXPECT_EQ(*t->currentColorGradient(), FivePairs()[4]);
        t->NextDebugColorGradient();
        EXPECT_EQ(t->debugIndex, 0);
        EXPECT_EQ(Stored(Preferences::KEY_LAST_BACKGROUND_COLOR_01), "#100000");
    } else {
        EXPECT_EQ(t->debugIndex, -1);
    }
}

// The edge colour's share is distance * 1.2 / R, capped at 1. With R about 7.07, the pixel (8, 5)
// is 3 away and gets 0.51, while (0, 0) is R away and its 1.2 is cut to 1. The full edge colour
// starts about 5.9 pixels from the centre.
TEST(ThemerPainting, TheGradientReachesTheEdgeColourAtOneOverOnePointTwoOfTheHalfDiagonal) {
    const Gradient g{Color{0, 0, 0, 1}, Color{1, 1, 1, 1}};
    // 10 x 10: centre (5, 5), half-diagonal R = sqrt(50).
    const auto px = BackgroundSpriteThemer::PaintPixels(g, 10, 10);
    struct Probe {
        int x, y;
        float f;  // expected share of the edge colour
    };
    const float r = std::sqrt(50.0f);
    const Probe probes[] = {
        {5, 5, 0.0f},         {8, 5, 3 * 1.2f / r},
        {5, 1, 4 * 1.2f / r}, {9, 9, std::min(std::sqrt(32.0f) * 1.2f / r, 1.0f)},
        {0, 0, 1.0f},         {1, 9, std::sqrt(32.0f) * 1.2f / r},
        {0, 9, 1.0f}};
    for (const auto& p : probes) {
        // Pixels are stored row by row, one 32-bit value each, with alpha in the top byte.
        const uint32_t v = px[static_cast<size_t>(p.y * 10 + p.x)];
        EXPECT_EQ(v >> 24, 255u);
        // From black to white all colour channels are equal, so the low byte alone gives the
        // share. The tolerance leaves room for rounding to a whole byte.
        EXPECT_NEAR(static_cast<float>(v & 0xFF), p.f * 255.0f, 0.51f) << p.x << "," << p.y;
    }
    // Odd sizes: the centre's fractions are dropped, so (2, 1) of a 5 x 3 texture is the centre.
    const auto odd = BackgroundSpriteThemer::PaintPixels(g, 5, 3);
    // Half of 5 x 3 in whole numbers is (2, 1); the pixel to its right is already mixed with the
    // edge colour.
    EXPECT_EQ(odd[1 * 5 + 2] & 0xFF, 0u);
    EXPECT_GT(odd[1 * 5 + 3] & 0xFF, 0u);
}

// The frame is 540 x 960, so (270, 480) is its middle. The corner lies beyond the distance where
// the gradient ends and shows the plain edge colour.
TEST_F(ThemerTest, TheBackgroundIsPaintedOnScreen) {
    MakeThemer({{Hex("#FF0000"), Hex("#0000FF")}}, 0);
    const engine::FrameImage f = Frame();
    const auto centre = f.At(270, 480);
    EXPECT_GT(centre.r, 230);
    EXPECT_LT(centre.b, 25);
    const auto corner = f.At(2, 2);
    EXPECT_LT(corner.r, 5);
    EXPECT_GT(corner.b, 250);
}

TEST(ThemerTable, TheShippedTableLoadsAndAnEmptyOneIsRefused) {
    engine::ContentRoots::SetRoots({CHIRP_SOURCE_CONTENT_DIR});
    auto table = engine::Assets::Load<ColorGradientTable>("themes/Backgrounds").get();
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->colorGradients.size(), 8u);
    for (const auto& g : table->colorGradients) {
        // The centre is the lighter colour: characters stand out against it.
        const auto luma = [](Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
        // A weighted brightness in which green counts most and blue least, so the comparison
        // follows what the eye sees rather than the plain sum.
        EXPECT_GT(luma(g.color1), luma(g.color2));
    }
    EXPECT_THROW(ColorGradientTable::Parse(R"({"colorGradients": []})", "empty.json"),
                 engine::AssetError);
    // An entry that gives just one colour is refused with the same error as an empty table.
    EXPECT_THROW(
        ColorGradientTable::Parse(R"({"colorGradients": [{"color": "#FFFFFF"}]})", "t.json"),
        engine::AssetError);
    // Loaded assets are dropped along with the content roots, so the next test doesn't find them.
    engine::Assets::Clear();
    engine::ContentRoots::SetRoots({});
}

// Item colouring ---------------------------------------------------------------------------

class ItemColorTest : public ThemerTest {
protected:
    // Builds an item with a visible part, a shadow, an inactive part and a UI graphic, as each is
    // collected or coloured in its own way. The item is activated last, with its children and
    // their authored colours complete, since those colours are the base of every tint.
    void SetUp() override {
        ThemerTest::SetUp();
        // The edge colour #3366CC is (0.2, 0.4, 0.8), the colour that the items are tinted
        // towards.
        themer = MakeThemer({{Hex("#FFFFFF"), Hex("#3366CC")}}, 0);
        item = engine::Node::Create("Helium");
        item->SetActive(false);
        area = item->AddComponent<Wendor::TouchArea>();
        area->size = {2, 3};
        body = engine::Node::Create("body", item)->AddComponent<engine::SpriteRenderer>();
        body->color = Color{1.0f, 0.8f, 0.6f, 1.0f};
        shadow = engine::Node::Create("shadow", item)->AddComponent<engine::SpriteRenderer>();
        shadow->SetSortingLayerName("Shadows");
        shadow->color = Color{0, 0, 0, 0.5f};
        engine::Node* hiddenNode = engine::Node::Create("hat", item);
        hiddenNode->SetActive(false);
        hidden = hiddenNode->AddComponent<engine::SpriteRenderer>();
        label = engine::Node::Create("label", item)->AddComponent<engine::Image>();
        label->color = Color{0.5f, 0.5f, 0.5f, 0.7f};
        colour = item->AddComponent<SwipePanelItemColor>();
        item->SetActive(true);
    }

    BackgroundSpriteThemer* themer = nullptr;
    engine::Node* item = nullptr;
    Wendor::TouchArea* area = nullptr;
    engine::SpriteRenderer* body = nullptr;
    engine::SpriteRenderer* shadow = nullptr;
    engine::SpriteRenderer* hidden = nullptr;
    engine::Image* label = nullptr;
    SwipePanelItemColor* colour = nullptr;
};

// Measuring waits for the first step. The screen width is 540 pixels at 100 pixels per unit, hence
// 5.4.
TEST_F(ItemColorTest, TheFirstFrameMeasuresCollectsAndTints) {
    world->Step();
    EXPECT_FLOAT_EQ(colour->itemWidth, 2.5f);
    EXPECT_NEAR(colour->screenWidth, 5.4f, 1e-4);
    EXPECT_EQ(colour->partsSprites.size(), 2u);  // the hidden hat too
    EXPECT_EQ(colour->shadowSprites.size(), 1u);
    EXPECT_EQ(colour->uiGraphics.size(), 1u);
    EXPECT_EQ(colour->themer(), themer);
}

TEST_F(ItemColorTest, ColoursFollowTheDistanceFromTheCentre) {
    world->Step();
    const Color b = themer->GetColor();
    struct Case {
        float x;
        float t;
    };
    // Visible: the camera at 0 sees [-2.7, 2.7]; an item 2.5 wide is seen up to |x| = 3.95.
    const Case cases[] = {{0.0f, 0.0f}, {-3.5f, 0.5f}, {1.75f, 0.25f}, {3.9f, 3.9f / 7.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        item->SetPosition({c.x, 0, 0});
        world->Step();
        const float k = 1.0f - 0.15f * c.t;
        const float a = 0.1f * c.t;
        EXPECT_NEAR(body->color.r, 1.0f * (1 + a * (b.r - 1)) * k, 1e-5);
        EXPECT_NEAR(body->color.g, 0.8f * (1 + a * (b.g - 1)) * k, 1e-5);
        EXPECT_NEAR(body->color.b, 0.6f * (1 + a * (b.b - 1)) * k, 1e-5);
        EXPECT_FLOAT_EQ(body->color.a, 1.0f);
        EXPECT_NEAR(label->color.r, 0.5f * (1 + a * (b.r - 1)) * k, 1e-5);
        EXPECT_FLOAT_EQ(label->color.a, 0.7f);
        EXPECT_FLOAT_EQ(shadow->color.r, 0.0f);
        // Shadows keep their colour and change alpha instead, from the authored 0.5 towards 0.09;
        // at t = 0.5 that is 0.295.
        EXPECT_NEAR(shadow->color.a, 0.5f + c.t * (0.09f - 0.5f), 1e-5);
        // The inactive hat is tinted as well, so it has the right colour whenever it is shown.
        EXPECT_NEAR(hidden->color.r, (1 + a * (b.r - 1)) * k, 1e-5);
    }
    // Beyond the view the colours stay as they were.
    const Color before = body->color;
    // The item's left edge is at 10 - 1.25 = 8.75, well past the view's 2.7, so the step leaves
    // its colours alone.
    item->SetPosition({10, 0, 0});
    world->Step();
    EXPECT_EQ(body->color, before);
    // The distance counts from world x = 0, not from the camera, and reaches full at 7 units.
    camera->node()->SetPosition({10, 0, -10});
    // One unit from the camera, so in view, but 9 from the world's centre: t is capped at 1.
    // Counted from the camera it would be 1/7.
    item->SetPosition({9, 0, 0});
    world->Step();
    EXPECT_NEAR(body->color.r, (1 + 0.1f * (b.r - 1)) * 0.85f, 1e-5);
    EXPECT_NEAR(shadow->color.a, 0.09f, 1e-6);
}

// Only red, green and blue of a part are written. Its alpha is left as found, so other effects may
// animate it at the same time.
TEST_F(ItemColorTest, AlphaIsKeptAndTheBackgroundsChangeRepaints) {
    world->Step();
    item->SetPosition({-3.5f, 0, 0});
    body->color.a = 0.25f;  // a blink or fade in progress
    world->Step();
    EXPECT_FLOAT_EQ(body->color.a, 0.25f);
    // A new background colour reaches the item at once, moving or not.
    themer->SetDebugIndex(0);  // repaints the same table entry: the event still fires
    // Without a stored pair the refresh can't keep the old colours and takes entry 0 of the new
    // table.
    SettingsStore::DeleteAll();
    themer->colorGradients = {{Hex("#FFFFFF"), Hex("#FF0000")}};
    // The change event repaints the item inside this call; there is no step before the check.
    // Green is then 0.8 * 0.95 * 0.925 = 0.703.
    themer->RefreshColorGradient();
    const float t = 0.5f, a = 0.1f * t, k = 1 - 0.15f * t;
    EXPECT_NEAR(body->color.g, 0.8f * (1 + a * (0.0f - 1)) * k, 1e-5);
}

// Authored colours are recorded once per sprite. If collecting again took the current, tinted
// colour as the base, each round would darken the item further.
TEST_F(ItemColorTest, CollectingTwiceRecordsTheSameColours) {
    item->SetPosition({-5, 0, 0});
    camera->node()->SetPosition({-5, 0, -10});
    world->Step();
    ASSERT_NE(body->color, (Color{1.0f, 0.8f, 0.6f, 1.0f}));  // tinted
    colour->CollectComponents();
    colour->Initialize();
    ASSERT_EQ(colour->partsSprites.size(), 2u);
    // Looked up by sprite, so the test doesn't depend on the order in which parts are collected.
    for (const auto& s : colour->partsSprites) {
        if (s.sprite.get() == body) {
            EXPECT_EQ(s.color, (Color{1.0f, 0.8f, 0.6f, 1.0f}));
        }
    }
    // The item is 5 units out, so the shadow's alpha is 0.5 - 5/7 * 0.41, about 0.207, and the
    // second round hasn't faded it twice.
    EXPECT_NEAR(shadow->color.a, 0.5f + (5.0f / 7.0f) * (0.09f - 0.5f), 1e-5);
    // A part added by a newly loaded visual part is found by Initialize.
    auto* extra = engine::Node::Create("extra", item)->AddComponent<engine::SpriteRenderer>();
    // Collects the new part and tints it at once, with no step needed: its red falls below the 1.0
    // it started with.
    colour->Initialize();
    EXPECT_EQ(colour->partsSprites.size(), 3u);
    EXPECT_LT(extra->color.r, 1.0f);
}

}  // namespace
