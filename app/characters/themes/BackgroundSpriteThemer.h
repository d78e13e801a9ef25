#pragma once
// Paints the screens' shared background sprite as a radial gradient between two colours and
// chooses the colour pair of the day. One instance, on "_CommonScene/Content/Background" under
// the top node "Scenes" (or any background of a scene of its own), reachable as `instance`.
//
//   {"type": "BackgroundSpriteThemer", "themes": "themes/Backgrounds"}
//
// The day's pair: a stored pair (settings "lstbgcl1", "lstbgcl2", "#RRGGBB", with the date
// "lstbgcldt", "yyyyMMdd") is kept until 06:00 of the day after it was chosen; then a random
// pair is drawn, never the same edge colour twice in a row (the pair 3 further on is taken
// instead). The very first start takes `firstIndex`. Chosen on creation and every time the app
// returns to the foreground; a repaint happens only when the pair changes or nothing is painted.
//
// Painting, on the w x h texture: with (cx, cy) = (w/2, h/2) in whole pixels and R their
// distance to a corner, a pixel at distance d from (cx, cy) gets color1 + (color2 - color1) x
// min(1.2 d / R, 1). A renderer without a sprite gets a texture of its own, shaped like the
// screen, `coverage` times the main camera's view (`textureHeight` pixels high).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/toolbar/IThemeColorSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "framework/util/DateTime.h"

namespace engine {
template <class C>
class Fields;
class SpriteRenderer;
class Texture;
}  // namespace engine

class ColorGradientTable;

class BackgroundSpriteThemer : public engine::Component, public IThemeColorSource {
public:
    struct ColorGradient {
        engine::Color color1;  // at the centre
        engine::Color color2;  // at the edge
        bool operator==(const ColorGradient&) const = default;
        static void Describe(engine::Fields<ColorGradient>& f);
    };

    static inline BackgroundSpriteThemer* instance = nullptr;
    static inline const char* PATH = "Scenes/_CommonScene/Content/Background";

    int debugIndex = -1;  // debug builds: a pair forced for inspection; -1: none
    int firstIndex = 0;   // the pair of the very first start
    std::vector<ColorGradient> colorGradients;
    std::shared_ptr<const ColorGradientTable> themes;  // authored: fills an empty colorGradients
    int textureHeight = 320;  // of the texture made for a renderer without a sprite
    float coverage = 1.15f;   // of the view the made sprite covers: a shaken camera sees no edge

    engine::Event<> OnColorChanged;

    // The local date and time the day rules read (tests replace it).
    static inline std::function<Wendor::DateTime()> clock;
    static Wendor::DateTime Now();

    static void Describe(engine::Fields<BackgroundSpriteThemer>& f);

    // color2 of the painted pair, or (0, 0, 0, 0) before anything is painted.
    engine::Color GetColor() const override;
    engine::Event<>& ColorChangedEvent() override { return OnColorChanged; }
    const std::optional<ColorGradient>& currentColorGradient() const { return current; }

    void RefreshColorGradient();
    void NextDebugColorGradient();  // debug builds only
    void SetDebugIndex(int index);

    // The gradient's pixels for a w x h texture (ARGB8888, rows top to bottom).
    static std::vector<uint32_t> PaintPixels(const ColorGradient& g, int w, int h);
    // "#RRGGBB" in upper case, and back (alpha 1); nothing for any other text.
    static std::string ToHex(engine::Color c);
    static std::optional<engine::Color> ParseHex(const std::string& text);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Paint(const ColorGradient& g);
    ColorGradient NewRandomGradient(const std::optional<ColorGradient>& last) const;
    void EnsureTexture();

    engine::Ref<engine::SpriteRenderer> sprite;
    std::optional<ColorGradient> current;
    engine::EventHandle pauseHandle = 0;
};
