#pragma once
// A picture (or a plain colour without one) filling the element's rectangle. Filled images show
// only a part of it, for progress bars and radial timers.
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {

template <class C>
class Fields;

class Sprite;
class Texture;

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values per method
    enum OriginHorizontal { Left = 0, Right = 1 };
    enum OriginVertical { Bottom = 0, Top = 1 };
    enum Origin360 { RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };

    std::shared_ptr<Sprite> sprite;  // null: the colour alone
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1.0f;      // 0..1
    bool fillClockwise = true;    // Radial360
    bool preserveAspect = false;  // keep the picture's proportions inside the rect

    Vec2 PreferredSize() const override;
    // The part of the local rect the picture covers (preserveAspect shrinks it).
    Rect DrawnRect() const;

    static void Describe(Fields<Image>& f);

protected:
    void PopulateMesh(UiMesh& mesh) override;

private:
    void FillLinear(UiMesh& mesh, const Texture* tex, Rect r, Rect uv, float amount) const;
    void FillRadial(UiMesh& mesh, const Texture* tex, Rect r, Rect uv, float amount) const;
};

}  // namespace engine
