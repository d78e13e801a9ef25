#pragma once
// Ranks touch areas (and UI hits) by drawing order, front-most first. Negative: the first one is
// in front. Without a layer value a thing ranks behind one with a value (two without are equal);
// a higher layer value is in front; on equal layers the same rule applies to the order.
#include <optional>

namespace Wendor {

class TouchArea;

class TouchAreaComparer {
public:
    struct Key {
        std::optional<int> layerValue;
        std::optional<int> order;
    };
    static int Compare(const Key& a, const Key& b);
    static int Compare(const TouchArea& a, const TouchArea& b);
    // For sorting: a strictly in front of b.
    bool operator()(const TouchArea* a, const TouchArea* b) const { return Compare(*a, *b) < 0; }
};

}  // namespace Wendor
