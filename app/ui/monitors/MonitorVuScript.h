#pragma once
// The level monitor: the talk level (0..6) as a grid of 3 columns by 11 cells that lights outward
// from the middle row, symmetrically up and down. The side columns read lateralLevelDecrease
// levels lower; the two rings of cells just beyond the lit ones glow faintly (fadingFactors).
//
// The cells are made at creation from ledImageTemplate as children of the monitor's UI layer,
// centred on it, row 5 in the middle: cell (i, j) at x = (W - 2 hPadding - w) (i - 1) / 2,
// y = (H - 2 vPadding - h) (j - 5) / 10, where W x H is the layer's size (layerSize) and w x h
// the template's.
#include <array>
#include <vector>

#include "app/ui/monitors/MonitorScript.h"
#include "engine/assets/Template.h"
#include "engine/math/Color.h"
#include "engine/ui/Image.h"

namespace engine {
class Image;
}

class MonitorVuScript final : public MonitorScript {
public:
    static constexpr int NUM_LEVELS = 6;
    static constexpr int NUM_COLS = 3;
    static constexpr int NUM_ROWS = 2 * NUM_LEVELS - 1;

    // Authored
    engine::TemplateHandle ledImageTemplate;
    engine::Color onColor{0, 1, 0, 1};
    engine::Color offColor{0, 0, 0, 1};
    float vPadding = 0.0f;
    float hPadding = 0.0f;
    std::vector<float> fadingFactors{0.15f, 0.4f};  // two: k = 0, k = 1
    float lateralLevelDecrease = 2.0f;
    engine::Vec2 layerSize{188, 116};  // the monitor screen, layer units

    static void Describe(engine::Fields<MonitorVuScript>& f);

    void SetAudioLevel(int level);
    void Reset() override;

    // Column-major: leds[i][j], column i (0 left), row j (0 bottom).
    engine::Image* GetLed(int col, int row) const;

protected:
    void CreateParts() override;

private:
    std::array<std::array<engine::Ref<engine::Image>, NUM_ROWS>, NUM_COLS> leds;
};
