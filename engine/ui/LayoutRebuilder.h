#pragma once
// Runs the layout of a UI subtree: size fitters and layout groups, all horizontal work first
// (children before parents for measuring, parents before children for placing), then vertical.
namespace engine {

class Node;

class LayoutRebuilder {
public:
    // Runs the layout now.
    static void ForceRebuild(Node* root);
    // Runs it when a group below asks for it (dirty, children or sizes changed); true when it ran.
    static bool RebuildIfNeeded(Node* root);
};

}  // namespace engine
