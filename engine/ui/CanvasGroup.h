#pragma once
// Opacity and input switches for a whole subtree. Groups nest: alphas multiply and the switches
// combine (any group off turns its subtree off) up to a group that ignores its parents.
#include "engine/core/Component.h"

namespace engine {

template <class C>
class Fields;

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;    // controls below react to input
    bool blocksRaycasts = true;  // graphics below can be hit at all
    bool ignoreParentGroups = false;

    // The combined values of every enabled group on the node and above it.
    static float GroupAlpha(const Node* node);
    static bool IsInteractable(const Node* node);
    static bool BlocksRaycasts(const Node* node);

    static void Describe(Fields<CanvasGroup>& f);
};

}  // namespace engine
