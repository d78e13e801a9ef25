#pragma once
// Resizes its element to the size its content asks for (a label's text, a layout group's
// children), for example a list's content growing with its rows.
#include "engine/core/Component.h"

namespace engine {

template <class C>
class Fields;

class ContentSizeFitter final : public Component {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    // Applies the fit along one axis (0 horizontal, 1 vertical); the rebuilder calls this.
    void Fit(int axis);
    // True when the element's size differs from what the fit asks for.
    bool NeedsFit() const;

    static void Describe(Fields<ContentSizeFitter>& f);

protected:
    void OnEnable() override;
};

}  // namespace engine
