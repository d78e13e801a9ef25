#pragma once
// Draws an outline around the node's sprite with copies from the scene's SpriteOutlineManager.
//
//   {"type": "SpriteOutline", "isShowingOutline": true}
//
// Show: takes numChildren copies (once; showing twice takes no second set), gives each the
// sprite's sorting layer and order -1, and places them: copy i of n at the sprite's world
// position + distance x (cos 2 pi i / n, sin 2 pi i / n), same z, turned and scaled like the
// sprite and showing its current picture (and its alpha, so a faded part leaves no outline).
// Placed after every frame's animation update while showing. Hide (also when disabled) gives
// the copies back, last first, and lets go of the silhouettes they drew (made again on need). A set
// isShowingOutline shows on the first frame and whenever the component is enabled again.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
template <class C>
class Fields;
class SpriteRenderer;
class Texture;
}  // namespace engine

namespace Wendor {

class SpriteOutlineManager;

class SpriteOutline : public engine::Component {
public:
    bool isShowingOutline = false;  // setting; follows Show and Hide

    static void Describe(engine::Fields<SpriteOutline>& f);

    void ShowOutline();
    void HideOutline();

    int CopyCount() const { return static_cast<int>(outlineRenderers.size()); }
    engine::SpriteRenderer* GetCopy(int i) const;
    // Puts the copies on the sprite (the manager calls it before drawing).
    void PlaceOutline();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    SpriteOutlineManager* Manager();

    engine::Ref<SpriteOutlineManager> manager;
    engine::Ref<engine::SpriteRenderer> sprite;
    std::vector<engine::Ref<engine::SpriteRenderer>> outlineRenderers;
    std::vector<std::weak_ptr<engine::Texture>> shownTextures;  // their silhouettes go on hide
    bool started = false;
};

}  // namespace Wendor
