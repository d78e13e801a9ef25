/*
 * Builds the grid of LED images once in CreateParts and then only recolours it. SetAudioLevel
 * works out the colour of each existing cell from the level alone, so no earlier level is
 * remembered and calls may come in any order. Cells that were not created stay null in leds and
 * are skipped when painting.
 */
#include "app/ui/monitors/MonitorVuScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

ENGINE_REGISTER_COMPONENT(MonitorVuScript);

void MonitorVuScript::Describe(engine::Fields<MonitorVuScript>& f) {
    f.Include<MonitorScript>()
        .Field("ledImageTemplate", &MonitorVuScript::ledImageTemplate)
        .Field("onColor", &MonitorVuScript::onColor)
        .Field("offColor", &MonitorVuScript::offColor)
        .Field("vPadding", &MonitorVuScript::vPadding)
        .Field("hPadding", &MonitorVuScript::hPadding)
        .Field("fadingFactors", &MonitorVuScript::fadingFactors)
        .Field("lateralLevelDecrease", &MonitorVuScript::lateralLevelDecrease)
        .Field("layerSize", &MonitorVuScript::layerSize);
}

void MonitorVuScript::CreateParts() {
    if (!layer || !ledImageTemplate) return;
    engine::Node* parent = layer->node();
    const float W = layerSize.x, H = layerSize.y;
    for (int i = 0; i < NUM_COLS; ++i) {
        for (int j = 0; j < NUM_ROWS; ++j) {
            engine::Node* cell =
                engine::Instantiate(*ledImageTemplate, engine::InstantiateParams{parent});
            cell->SetName("Led_" + std::to_string(i) + "_" + std::to_string(j));
            auto* rt = engine::RectTransform::Of(cell);
            const engine::Vec2 size = rt->sizeDelta();
            // The outer cells touch the padded edge of the layer. With W = 188, no padding and a
            // cell 20 wide, column 0 sits at 168 * -1 / 2 = -84, so its left edge is at -94, half
            // the layer's width.
            rt->SetAnchoredPosition({(W - 2 * hPadding - size.x) * (i - 1) / 2.0f,
                                     (H - 2 * vPadding - size.y) * (j - 5) / 10.0f});
            leds[i][j] = cell->GetComponent<engine::Image>();
            if (leds[i][j]) leds[i][j]->color = offColor;
        }
    }
}

engine::Image* MonitorVuScript::GetLed(int col, int row) const {
    if (col < 0 || col >= NUM_COLS || row < 0 || row >= NUM_ROWS) return nullptr;
    return leds[col][row].get();
}

void MonitorVuScript::SetAudioLevel(int level) {
    for (int i = 0; i < NUM_COLS; ++i) {
        const int m = std::abs(i - 1);
        // With the default decrease of 2, level 3 gives n = 3 in the centre column and 1 at the
        // sides. An n of zero or less lights nothing.
        const int n = static_cast<int>(level - lateralLevelDecrease * m);  // truncates toward 0
        for (int j = 0; j < NUM_ROWS; ++j) {
            engine::Image* led = leds[i][j].get();
            if (!led) continue;
            // Distance from the middle row, counted from 1: row 5 gives 1, rows 0 and 10 give 6,
            // so level 6 fills the centre column.
            const int c = std::abs(j - 5) + 1;
            engine::Color color = n >= c ? onColor : offColor;
            if (n > 0 && n < c) {
                // For n = 3, c = 4 gives k = 1 and c = 5 gives k = 0, the fainter default factor;
                // c = 6 gives -1 and stays off. The n > 0 test keeps a silent column from glowing.
                const int k = n + 2 - c;
                if (k >= 0 && k < static_cast<int>(fadingFactors.size())) {
                    const float t = std::clamp(fadingFactors[k], 0.0f, 1.0f);
                    color = {offColor.r + (onColor.r - offColor.r) * t,
                             offColor.g + (onColor.g - offColor.g) * t,
                             offColor.b + (onColor.b - offColor.b) * t,
                             offColor.a + (onColor.a - offColor.a) * t};
                }
            }
            led->color = color;
        }
    }
}

void MonitorVuScript::Reset() {
    MonitorScript::Reset();
    SetAudioLevel(0);
}
