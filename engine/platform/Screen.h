#pragma once
// The screen the app draws on: its size in pixels, its density and its safe area.
//
// Size:      the frame in pixels (on high-density desktops the drawable size, not the window's
//            logical size). Without an open Display it reads DEFAULT_WIDTH x DEFAULT_HEIGHT, so
//            world/pixel conversions work in tests that draw nothing.
// Density:   dpi() is what the platform reports (0 when it reports nothing; headless reports
//            0 unless SetDpi says otherwise); density() = dpi / 160, or 1 when dpi is 0.
// Safe area: the part of the screen not covered by notches, rounded corners or gesture bars, in
//            pixels with y from the BOTTOM edge (as phones report it). The desktop has none, so it
//            is the whole screen unless SetSimulatedInsets simulates a notch (tests, previews).
// Changes:   OnResolutionChanged(width, height) after the frame size changed (window resized,
//            SetResolution).
// Main thread only.
#include "engine/core/Event.h"

namespace engine {

struct SafeArea {
    int x = 0, y = 0, width = 0, height = 0;  // pixels; y from the bottom edge
    constexpr bool operator==(const SafeArea&) const = default;
};

struct ScreenInsets {
    int top = 0, bottom = 0, left = 0, right = 0;  // pixels cut off at each edge
    constexpr bool operator==(const ScreenInsets&) const = default;
};

class Screen {
public:
    static constexpr int DEFAULT_WIDTH = 540;
    static constexpr int DEFAULT_HEIGHT = 960;

    static int width();
    static int height();
    static float dpi();
    static float density();
    static SafeArea safeArea();
    static bool fullScreen();

    // Changes the rendering resolution to w x h pixels: the headless frame, or what a window
    // draws at (the window keeps its size and shows the frame scaled). A window goes to or leaves
    // full screen only when fullScreen differs from fullScreen(): pass fullScreen() to keep the
    // mode. Throws std::invalid_argument for a size below 1.
    static void SetResolution(int width, int height, bool fullScreen = false);
    // Overrides the platform density (0: back to what the platform reports).
    static void SetDpi(float dpi);
    // Simulates a notch or gesture bar: the safe area shrinks by the insets (all 0: none).
    static void SetSimulatedInsets(ScreenInsets insets);

    static inline Event<int, int> OnResolutionChanged;

    // For the Display: the frame size it draws at and the platform's density.
    static void ReportFrameSize(int width, int height);
    static void ReportPlatformDpi(float dpi);
    static void ReportFullScreen(bool value);
};

}  // namespace engine
