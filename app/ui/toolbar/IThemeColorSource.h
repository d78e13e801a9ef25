#pragma once
// What a themed UI image needs of the background's themer: the colour the app is painted in
// today and a notice whenever it changes. The background themer implements it.
#include "engine/core/Event.h"
#include "engine/math/Color.h"

class IThemeColorSource {
public:
    virtual ~IThemeColorSource() = default;
    virtual engine::Color GetColor() const = 0;
    virtual engine::Event<>& ColorChangedEvent() = 0;
};
