/*
 * Sizes a node's rectangle to the minimum or preferred size of its content, each axis by its own
 * mode. Fit applies the size, while NeedsFit only compares; both ask LayoutUtility afresh, so no
 * measured size is kept here.
 */
#include "engine/ui/ContentSizeFitter.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Axis 0 is horizontal, any other value vertical. An unconstrained axis returns early and keeps
// its current size.
void ContentSizeFitter::Fit(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) return;
    const float s = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(node(), axis)
                                             : LayoutUtility::GetPreferredSize(node(), axis);
    RectTransform::Of(node())->SetSizeWithCurrentAnchors(
        axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, s);
}

bool ContentSizeFitter::NeedsFit() const {
    const Vec2 size = RectTransform::Of(node())->size();
    for (int axis = 0; axis < 2; ++axis) {
        const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
        if (mode == FitMode::Unconstrained) continue;
        // A group measures its content only when laid out; the group's own check covers it.
        if (node()->GetComponent<LayoutGroup>()) continue;
        const float want = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(node(), axis)
                                                    : LayoutUtility::GetPreferredSize(node(), axis);
        // Differences up to 0.001 count as fitted, so float rounding does not ask for another fit:
        // 100.0005 wanted against 100 is left alone, 100.01 is not.
        if (std::abs(want - (axis == 0 ? size.x : size.y)) > 1e-3f) return true;
    }
    return false;
}

// NeedsFit skips nodes that have a layout group, so enabling the fitter marks that group dirty
// instead.
void ContentSizeFitter::OnEnable() {
    if (auto* g = node()->GetComponent<LayoutGroup>()) g->SetDirty();
}

ENGINE_REGISTER_COMPONENT(ContentSizeFitter);

void ContentSizeFitter::Describe(Fields<ContentSizeFitter>& f) {
    const EnumNames<FitMode> modes = {{"Unconstrained", FitMode::Unconstrained},
                                      {"MinSize", FitMode::MinSize},
                                      {"PreferredSize", FitMode::PreferredSize}};
    f.Field("horizontalFit", &ContentSizeFitter::horizontalFit, modes)
        .Field("verticalFit", &ContentSizeFitter::verticalFit, modes);
}

}  // namespace engine
