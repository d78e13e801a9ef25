#pragma once
// The direction of a move between sub-scenes. Passed to the transition hooks, and the `type` of
// every transition component: Forward components are show transitions, Back ones hide transitions.
namespace Wendor {

enum class SubSceneTransitionType { Back = 0, Forward = 1 };

}  // namespace Wendor
