#pragma once
// One snack-bar message.
#include <functional>
#include <string>

struct SnackBarAttrs {
    std::string text;
    float duration = 0.0f;        // seconds on the bar; 0 for an indefinite message
    bool finished = false;        // its display time has elapsed
    int category = 0;             // the caller's; 0 for ordinary messages
    std::function<void()> onTap;  // what a tap on the bar does while this message shows
};
