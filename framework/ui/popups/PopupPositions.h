#pragma once
// Sides of the popup parent a popup comes in from, rests at and leaves to. A value times 0.1 is
// the fraction (-0.5, 0 or +0.5) of the parent's and the popup's width or height.
namespace Wendor {

enum class HPos { Left = -5, Center = 0, Right = 5 };
enum class VPos { Top = 5, Center = 0, Bottom = -5 };

}  // namespace Wendor
