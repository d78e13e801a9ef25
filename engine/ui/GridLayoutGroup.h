#pragma once
// Children in cells of one size, filled row by row (or column by column) from a start corner.
#include "engine/math/Vector.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

template <class C>
class Fields;

class GridLayoutGroup final : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize{100.0f, 100.0f};
    Vec2 spacing{};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;  // fill rows first
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void CalculateLayout(int axis) override;
    void SetLayout(int axis) override;

    static void Describe(Fields<GridLayoutGroup>& f);

private:
    int ColumnsThatFit() const;
};

}  // namespace engine
