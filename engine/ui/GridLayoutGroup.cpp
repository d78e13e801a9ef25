/*
 * Sizes and places children in a grid of equal cells. CalculateLayout reports the width and then
 * the height the grid wants, and SetLayout places both axes in the vertical pass. A flexible grid
 * derives its column count from the element's current width, so that width must be settled before
 * the vertical calculation.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Rounds up: 7 children in rows of 3 need 3 rows.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : a; }
}  // namespace

int GridLayoutGroup::ColumnsThatFit() const {
    const float w = RectTransform::Of(node())->size().x;
    // One spacing is added because n cells have n - 1 gaps. Width 320 with cells of 100 and
    // spacing 10 gives 330 / 110 = 3 columns. The small addend keeps rounding from losing a column
    // that fits exactly.
    return std::max(1, static_cast<int>(std::floor((w - padding.horizontal() + spacing.x + 0.001f) /
                                                   (cellSize.x + spacing.x))));
}

void GridLayoutGroup::CalculateLayout(int axis) {
    const int n = static_cast<int>(rectChildren().size());
    const int count = std::max(1, constraintCount);
    if (axis == 0) {
        // A flexible grid can shrink to one column but prefers a roughly square shape: 10 children
        // ask for 4 columns.
        int minCols = 1, prefCols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        if (constraint == Constraint::FixedColumnCount)
            minCols = prefCols = count;
        else if (constraint == Constraint::FixedRowCount)
            minCols = prefCols = CeilDiv(n, count);
        auto width = [&](int cols) {
            return padding.horizontal() + (cellSize.x + spacing.x) * cols - spacing.x;
        };
        SetTotals(0, width(minCols), width(std::max(minCols, prefCols)), 0.0f);
    } else {
        int rows;
        if (constraint == Constraint::FixedColumnCount)
            rows = CeilDiv(n, count);
        else if (constraint == Constraint::FixedRowCount)
            rows = count;
        else
            rows = CeilDiv(n, ColumnsThatFit());
        const float h = padding.vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
        SetTotals(1, h, h, 0.0f);
    }
}

void GridLayoutGroup::SetLayout(int axis) {
    // Both axes are placed together once the vertical pass comes.
    if (axis == 0) return;
    const auto children = rectChildren();
    const int n = static_cast<int>(children.size());
    // The clamps below need an upper bound of at least 1, so an empty grid has to leave here.
    if (n == 0) return;
    const Vec2 size = RectTransform::Of(node())->size();
    int cellsX = 1, cellsY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellsX = std::max(1, constraintCount);
        cellsY = CeilDiv(n, cellsX);
    } else if (constraint == Constraint::FixedRowCount) {
        cellsY = std::max(1, constraintCount);
        cellsX = CeilDiv(n, cellsY);
    } else {
        cellsX = ColumnsThatFit();
        cellsY = std::max(
            1, static_cast<int>(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) /
                                           (cellSize.y + spacing.y))));
    }
    // The corner value packs two bits: the remainder picks right over left, the quotient lower
    // over upper. LowerRight, 3, gives 1 and 1.
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    int perMain, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMain = cellsX;
        // Limits the block to cells in use, so alignment ignores empty columns. Two children in a
        // grid 5 cells wide are aligned as a block of 2.
        actualX = std::clamp(cellsX, 1, n);
        actualY = std::clamp(cellsY, 1, CeilDiv(n, perMain));
    } else {
        perMain = cellsY;
        actualY = std::clamp(cellsY, 1, n);
        actualX = std::clamp(cellsX, 1, CeilDiv(n, perMain));
    }
    const Vec2 required{actualX * cellSize.x + (actualX - 1) * spacing.x,
                        actualY * cellSize.y + (actualY - 1) * spacing.y};
    const Vec2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        int x, y;
        if (startAxis == Axis::Horizontal) {
            x = i % perMain;
            y = i / perMain;
        } else {
            x = i / perMain;
            y = i % perMain;
        }
        // Mirrors the index within the used block. With 3 columns and a right-hand corner, the
        // first child goes to column 2 and the third to column 0.
        if (cornerX == 1) x = actualX - 1 - x;
        if (cornerY == 1) y = actualY - 1 - y;
        SetChildAlongAxis(children[i], 0, start.x + (cellSize.x + spacing.x) * x, cellSize.x);
        SetChildAlongAxis(children[i], 1, start.y + (cellSize.y + spacing.y) * y, cellSize.y);
    }
}

}  // namespace engine
