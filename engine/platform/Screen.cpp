/*
 * Holds the screen's size, density and insets in one static state and derives the rest from them
 * on request. A new size is stored and announced by ReportFrameSize, which SetResolution calls
 * itself only when no Display is open.
 */
#include "engine/platform/Screen.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/platform/Display.h"

namespace engine {

namespace {

struct State {
    int width = Screen::DEFAULT_WIDTH;
    int height = Screen::DEFAULT_HEIGHT;
    float platformDpi = 0.0f;
    float dpiOverride = 0.0f;
    bool fullScreen = false;
    ScreenInsets insets;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }
bool Screen::fullScreen() { return state().fullScreen; }

float Screen::dpi() {
    return state().dpiOverride > 0.0f ? state().dpiOverride : state().platformDpi;
}

float Screen::density() {
    const float d = dpi();
    return d > 0.0f ? d / 160.0f : 1.0f;
}

SafeArea Screen::safeArea() {
    const State& s = state();
    const ScreenInsets& i = s.insets;
    SafeArea a;
    // Negative insets count as 0, and oversized ones leave an empty area rather than a negative
    // size. A 540x960 frame with top 40 and bottom 20 gives y 20 and height 960 - 20 - 40 = 900.
    a.x = std::clamp(i.left, 0, s.width);
    a.y = std::clamp(i.bottom, 0, s.height);
    a.width = std::max(0, s.width - a.x - std::max(0, i.right));
    a.height = std::max(0, s.height - a.y - std::max(0, i.top));
    return a;
}

void Screen::SetResolution(int w, int h, bool full) {
    if (w < 1 || h < 1)
        throw std::invalid_argument("Screen::SetResolution: " + std::to_string(w) + "x" +
                                    std::to_string(h));
    if (Display* d = Display::Current()) {
        d->Resize(w, h, full);  // reports the new size back
    } else {
        // Stored before the size, so a resolution listener already reads the new mode.
        state().fullScreen = full;
        ReportFrameSize(w, h);
    }
}

void Screen::SetDpi(float value) { state().dpiOverride = value > 0.0f ? value : 0.0f; }

void Screen::SetSimulatedInsets(ScreenInsets insets) { state().insets = insets; }

void Screen::ReportFrameSize(int w, int h) {
    State& s = state();
    // An unchanged size raises no event; otherwise both values are stored first, so listeners read
    // the new size.
    if (s.width == w && s.height == h) return;
    s.width = w;
    s.height = h;
    OnResolutionChanged.Invoke(w, h);
}

void Screen::ReportPlatformDpi(float value) { state().platformDpi = value; }

void Screen::ReportFullScreen(bool value) { state().fullScreen = value; }

}  // namespace engine
