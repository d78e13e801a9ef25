#pragma once
// A UI image that takes its colour from the background theme: whenever it becomes enabled and
// whenever the theme colour changes while it is enabled.
//
//   Button  the theme colour 35 % towards black, keeping the image's own alpha
//   Panel   the theme colour as it is
//   TopBar  the theme colour 18 % towards opaque black
//
// The themer is the IThemeColorSource on "_CommonScene/Content/Background" under the top-level
// node "Scenes"; without one the image keeps its colour.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"

namespace engine {
template <class C>
class Fields;
class Image;
}  // namespace engine

class IThemeColorSource;

class ThemedImage final : public engine::Component {
public:
    enum class Type { Button = 0, Panel = 1, TopBar = 2 };

    static inline const char* THEMER_PATH = "Scenes/_CommonScene/Content/Background";

    Type type = Type::Button;  // authored

    // The colour for a type from the theme colour c and the image's current alpha.
    static engine::Color ColorFor(Type type, engine::Color c, float imageAlpha);
    void UpdateColor();

    static void Describe(engine::Fields<ThemedImage>& f);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Ref<engine::Image> image;
    engine::Ref<engine::Component> themerComponent;
    IThemeColorSource* themer = nullptr;  // valid while themerComponent is
    engine::EventHandle changeHandle = 0;
};
