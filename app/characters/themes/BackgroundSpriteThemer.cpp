/*
 * Decides which colour pair the background shows, paints it and tells listeners about the change.
 * Waking finds the renderer, gives it a texture if it has no sprite, then runs the refresh, which
 * runs again on each return from pause. The refresh reads the stored pair and date from the
 * settings and either keeps that pair or picks and stores another. Painting writes the pixels,
 * records the pair as current and then fires the colour event, from which tinted sprites and items
 * take their new colour.
 */
#include "app/characters/themes/BackgroundSpriteThemer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/characters/themes/ColorGradientTable.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/math/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "framework/persistence/Preferences.h"
#include "framework/screen/ScreenUtils.h"
#include "framework/util/TimeUtils.h"

using engine::Color;
using Wendor::Preferences;
namespace chr = std::chrono;

ENGINE_REGISTER_COMPONENT(BackgroundSpriteThemer);

void BackgroundSpriteThemer::ColorGradient::Describe(engine::Fields<ColorGradient>& f) {
    f.Field("color1", &ColorGradient::color1).Field("color2", &ColorGradient::color2);
}

void BackgroundSpriteThemer::Describe(engine::Fields<BackgroundSpriteThemer>& f) {
    f.Field("debugIndex", &BackgroundSpriteThemer::debugIndex)
        .Field("firstIndex", &BackgroundSpriteThemer::firstIndex)
        .Field("colorGradients", &BackgroundSpriteThemer::colorGradients)
        .Custom("themes",
                [](BackgroundSpriteThemer& t, const engine::FieldValue& v) {
                    v.Into(t.themes);
                    // A loaded table's first index replaces the component's own. Its pairs are
                    // copied only after all fields are read, so that a list authored on the
                    // component wins over the table's.
                    if (t.themes) t.firstIndex = t.themes->firstIndex;
                })
        .Field("textureHeight", &BackgroundSpriteThemer::textureHeight)
        .Field("coverage", &BackgroundSpriteThemer::coverage)
        .AfterRead([](BackgroundSpriteThemer& t) {
            if (t.colorGradients.empty() && t.themes) t.colorGradients = t.themes->colorGradients;
        });
}

Wendor::DateTime BackgroundSpriteThemer::Now() {
    if (clock) return clock();
    return Wendor::TimeUtils::GetDateTimeFromUnixTimestampMillis(
        Wendor::TimeUtils::CurrentTimeMillis());
}

// Colours ------------------------------------------------------------------------------------

namespace {

// Out-of-range channels are clamped before scaling, so the result stays within 0 to 255. Rounding
// is to the nearest: 0.5 gives 127.5 and thus 128.
int Byte(float c) { return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// Alpha goes in the top byte, then red, green and blue: opaque red becomes 0xFFFF0000.
uint32_t Argb(Color c) {
    return static_cast<uint32_t>(Byte(c.a)) << 24 | static_cast<uint32_t>(Byte(c.r)) << 16 |
           static_cast<uint32_t>(Byte(c.g)) << 8 | static_cast<uint32_t>(Byte(c.b));
}

float SquaredDifference(Color a, Color b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da;
}

// Zero padding keeps month and day at two digits (month 3, day 5 ends in "0305"), which the fixed
// eight-character format read by ParseDay depends on.
std::string DayText(Wendor::DateTime t) {
    const chr::year_month_day ymd{chr::floor<chr::days>(t)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

// Midnight of a stored "yyyyMMdd"; the earliest date for an empty or unreadable text.
Wendor::DateTime ParseDay(const std::string& text) {
    const Wendor::DateTime earliest = Wendor::DateTime::min();
    // The length and digit tests come first because std::stoi throws on text without a number.
    // Digits that form no real day, such as month 02 with day 31, are caught by ok() below.
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), ::isdigit)) return earliest;
    const chr::year_month_day ymd{chr::year(std::stoi(text.substr(0, 4))),
                                  chr::month(static_cast<unsigned>(std::stoi(text.substr(4, 2)))),
                                  chr::day(static_cast<unsigned>(std::stoi(text.substr(6, 2))))};
    if (!ymd.ok()) return earliest;
    return Wendor::DateTime(chr::local_days(ymd).time_since_epoch());
}

}  // namespace

// Alpha is dropped, so a colour read back through ParseHex is opaque. The buffer holds exactly
// seven characters and the terminator.
std::string BackgroundSpriteThemer::ToHex(Color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", Byte(c.r), Byte(c.g), Byte(c.b));
    return buf;
}

std::optional<Color> BackgroundSpriteThemer::ParseHex(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    unsigned v[3];
    for (int i = 0; i < 3; ++i) {
        const std::string part = text.substr(static_cast<size_t>(1 + 2 * i), 2);
        // Both characters are checked because std::stoul would accept a part such as "+5" or stop
        // early at "5g".
        if (!std::isxdigit(static_cast<unsigned char>(part[0])) ||
            !std::isxdigit(static_cast<unsigned char>(part[1])))
            return std::nullopt;
        v[i] = static_cast<unsigned>(std::stoul(part, nullptr, 16));
    }
    return Color{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, 1.0f};
}

Color BackgroundSpriteThemer::GetColor() const {
    return current ? current->color2 : Color::Clear();
}

// Painting -----------------------------------------------------------------------------------

std::vector<uint32_t> BackgroundSpriteThemer::PaintPixels(const ColorGradient& g, int w, int h) {
    // A negative size counts as zero, giving an empty vector that the loops below do not touch.
    std::vector<uint32_t> px(static_cast<size_t>(std::max(w, 0)) *
                             static_cast<size_t>(std::max(h, 0)));
    // Worked example for 6 x 8: the centre is (3, 4) and r is 5. Pixel (3, 0) lies 4 away and gets
    // 4 x 1.2 / 5 = 0.96 of the way to color2; the corner (0, 0) would get 1.2 and is held at 1. A
    // 1 x 1 texture has r = 0, where the test on r avoids dividing by zero.
    const int cx = w / 2, cy = h / 2;
    const float r = std::sqrt(static_cast<float>(cx * cx + cy * cy));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
            const float f =
                r > 0.0f ? std::min(std::sqrt(dx * dx + dy * dy) * 1.2f / r, 1.0f) : 0.0f;
            px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                Argb(Color::Lerp(g.color1, g.color2, f));
        }
    }
    return px;
}

void BackgroundSpriteThemer::EnsureTexture() {
    engine::SpriteRenderer* r = sprite.get();
    // An authored sprite is kept, and Paint then writes into that sprite's texture.
    if (!r || r->sprite) return;
    // No authored picture: a texture of our own, shaped like the screen and covering the view.
    engine::Camera* cam = engine::Camera::main();
    const float aspect = cam ? cam->aspect() : 540.0f / 960.0f;
    // With the defaults and no camera: h = 320, w = 320 x 0.5625 = 180, and the height in units is
    // 10 x 1.15 = 11.5, so the sprite gets 320 / 11.5, about 27.8 pixels per unit. The lower
    // bounds keep both sides at 2 pixels or more and the divisor above zero for a positive view
    // height.
    const int h = std::clamp(textureHeight, 2, 4096);
    const int w = std::max(2, static_cast<int>(std::lround(static_cast<float>(h) * aspect)));
    const float heightUnits =
        (cam ? Wendor::ScreenUtils::ScreenHeightUnits(cam) : 10.0f) * std::max(coverage, 0.01f);
    try {
        auto tex = engine::Texture::CreateWritable(w, h, "background gradient");
        r->sprite = engine::Sprite::Create(
            tex, engine::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, {0.5f, 0.5f},
            static_cast<float>(h) / heightUnits, "background gradient");
    } catch (const std::exception& e) {
        // After a failure here the renderer stays without a sprite; Paint then skips the pixels
        // but still publishes the colour pair.
        engine::Log::Error(std::string("BackgroundSpriteThemer -> ") + e.what());
    }
}

void BackgroundSpriteThemer::Paint(const ColorGradient& g) {
    engine::SpriteRenderer* r = sprite.get();
    const auto& tex = r && r->sprite ? r->sprite->texture() : nullptr;
    if (tex && tex->isLoaded()) {
        try {
            tex->SetPixels(PaintPixels(g, tex->width(), tex->height()));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("BackgroundSpriteThemer -> ") + e.what());
        }
    }
    // Set before the event fires, because listeners call GetColor from their handlers and must
    // read the new pair.
    current = g;
    OnColorChanged.Invoke();
}

// The day's pair -----------------------------------------------------------------------------

BackgroundSpriteThemer::ColorGradient BackgroundSpriteThemer::NewRandomGradient(
    const std::optional<ColorGradient>& last) const {
    // Needs a non-empty list; RefreshColorGradient checks that before calling.
    const int n = static_cast<int>(colorGradients.size());
    int i = engine::Random::Range(0, n);
    // Just the edge colours are compared. The tolerance absorbs float rounding alone: one step of
    // 1/255 in a single channel already squares to about 0.000015. On a match the index moves on
    // by 3 and wraps, so with 5 pairs index 4 becomes 2.
    if (last && SquaredDifference(colorGradients[static_cast<size_t>(i)].color2, last->color2) <
                    9.9999994e-11f)
        i = (i + 3) % n;
    return colorGradients[static_cast<size_t>(i)];
}

void BackgroundSpriteThemer::RefreshColorGradient() {
    if (colorGradients.empty()) {
        engine::Log::Error("BackgroundSpriteThemer -> " + node()->Path() + ": no colour pairs");
        return;
    }
    const int n = static_cast<int>(colorGradients.size());
    std::optional<ColorGradient> last;
    const auto c1 =
        ParseHex(engine::SettingsStore::GetString(Preferences::KEY_LAST_BACKGROUND_COLOR_01));
    const auto c2 =
        ParseHex(engine::SettingsStore::GetString(Preferences::KEY_LAST_BACKGROUND_COLOR_02));
    // Both colours must parse; if either is absent or malformed, the choice is made as on a first
    // start.
    if (c1 && c2) last = ColorGradient{*c1, *c2};
    const Wendor::DateTime lastDate =
        ParseDay(engine::SettingsStore::GetString(Preferences::KEY_LAST_BACKGROUND_COLOR_DATE));

    // The forced pair returns before anything is stored, so the saved pair and its date survive
    // the inspection.
    if (engine::Application::isDebugBuild && debugIndex >= 0 && debugIndex < n) {
        Paint(colorGradients[static_cast<size_t>(debugIndex)]);
        return;
    }

    const Wendor::DateTime now = Now();
    ColorGradient g;
    if (last) {
        // The earliest date plus a day cannot be formed: such a stored date has long expired.
        const bool expired =
            lastDate == Wendor::DateTime::min() || now > lastDate + chr::days(1) + chr::hours(6);
        // The stored date stands for midnight, whatever the hour of the choice: a pair picked at
        // 23:00 lasts seven hours, until just after 06:00. Exactly 06:00 still keeps it.
        if (!expired) {
            // A return to the foreground with a valid pair already painted ends here, without
            // repainting or firing the event.
            if (!current) Paint(*last);
            return;
        }
        g = NewRandomGradient(last);
    } else {
        // An index outside the list falls back to a random pair; with no last pair there is no
        // repeat to avoid.
        g = firstIndex >= 0 && firstIndex < n ? colorGradients[static_cast<size_t>(firstIndex)]
                                              : NewRandomGradient(last);
    }
    Paint(g);
    // Date and colours are written together, since the next refresh needs all three to keep this
    // pair.
    engine::SettingsStore::SetString(Preferences::KEY_LAST_BACKGROUND_COLOR_DATE, DayText(now));
    engine::SettingsStore::SetString(Preferences::KEY_LAST_BACKGROUND_COLOR_01, ToHex(g.color1));
    engine::SettingsStore::SetString(Preferences::KEY_LAST_BACKGROUND_COLOR_02, ToHex(g.color2));
    engine::SettingsStore::Save();
}

void BackgroundSpriteThemer::NextDebugColorGradient() {
    if constexpr (!engine::Application::isDebugBuild) return;
    if (colorGradients.empty()) return;
    // Steps from -1 to 0, then through the list and round again: with 5 pairs, 4 is followed by 0.
    debugIndex = debugIndex < 0 ? 0 : (debugIndex + 1) % static_cast<int>(colorGradients.size());
    RefreshColorGradient();
}

// An index outside the list is ignored. Outside debug builds the value is stored, but the refresh
// pays no attention to it.
void BackgroundSpriteThemer::SetDebugIndex(int index) {
    if (index < 0 || index >= static_cast<int>(colorGradients.size())) return;
    debugIndex = index;
    RefreshColorGradient();
}

// Lifecycle ----------------------------------------------------------------------------------

void BackgroundSpriteThemer::Awake() {
    instance = this;
    // Must precede EnsureTexture and the refresh, which both reach the renderer through this
    // reference.
    sprite = GetComponent<engine::SpriteRenderer>();
    EnsureTexture();
    pauseHandle = engine::Application::OnApplicationPause.Add([this](bool paused) {
        if (!paused) RefreshColorGradient();
    });
    RefreshColorGradient();
}

void BackgroundSpriteThemer::OnDestroy() {
    // The pause handler captures this object, so it has to be removed before the object goes away.
    engine::Application::OnApplicationPause.Remove(pauseHandle);
    // Cleared only if it still points here, so that another themer that woke later stays
    // reachable.
    if (instance == this) instance = nullptr;
}
