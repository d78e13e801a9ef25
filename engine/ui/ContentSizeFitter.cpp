#include "engine/ui/ContentSizeFitter.h"

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ContentSizeFitter::Fit(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) return;
    const float s = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(node(), axis)
                                             : LayoutUtility::GetPreferredSize(node(), axis);
    RectTransform::Of(node())->SetSizeWithCurrentAnchors(
        axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, s);
}

void ContentSizeFitter::OnEnable() {
    if (auto* g = node()->GetComponent<LayoutGroup>()) g->SetDirty();
}

}  // namespace engine
