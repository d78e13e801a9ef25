#pragma once
// The min, preferred and flexible sizes of an element along an axis (0 horizontal, 1 vertical),
// as layout groups and size fitters see them.
namespace engine {

class Node;

class LayoutUtility {
public:
    static float GetMinSize(const Node* node, int axis);
    static float GetPreferredSize(const Node* node, int axis);  // never below the min size
    static float GetFlexibleSize(const Node* node, int axis);
    static bool IgnoresLayout(const Node* node);
};

}  // namespace engine
