/*
 * Three-way comparison of drawing keys in which the layer decides and the order counts only on
 * equal layers.
 */
#include "framework/input/TouchAreaComparer.h"

#include "framework/input/TouchArea.h"

namespace Wendor {

namespace {

int CompareOptional(const std::optional<int>& a, const std::optional<int>& b) {
    if (!a && !b) return 0;
    if (!a) return 1;  // none ranks behind a value
    if (!b) return -1;
    if (*a == *b) return 0;
    return *a > *b ? -1 : 1;  // higher is in front
}

}  // namespace

int TouchAreaComparer::Compare(const Key& a, const Key& b) {
    // Layer 2 with order 0 beats layer 1 with order 50: the layers give -1 and the orders are
    // never compared.
    if (int c = CompareOptional(a.layerValue, b.layerValue); c != 0) return c;
    return CompareOptional(a.order, b.order);
}

int TouchAreaComparer::Compare(const TouchArea& a, const TouchArea& b) {
    return Compare(Key{a.GetSortingLayerValue(), a.GetSortingOrder()},
                   Key{b.GetSortingLayerValue(), b.GetSortingOrder()});
}

}  // namespace Wendor
