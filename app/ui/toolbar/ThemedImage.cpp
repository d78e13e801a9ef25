/*
 * Tints an image from the theme colour, by a rule chosen through its type. Awake looks for the
 * colour source at a fixed path, and while enabled the image repaints on each change notice.
 */
#include "app/ui/toolbar/ThemedImage.h"

#include "app/ui/toolbar/IThemeColorSource.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"

using namespace engine;

ENGINE_REGISTER_COMPONENT(ThemedImage);

void ThemedImage::Describe(Fields<ThemedImage>& f) {
    f.Field("type", &ThemedImage::type,
            {{"Button", Type::Button}, {"Panel", Type::Panel}, {"TopBar", Type::TopBar}});
}

Color ThemedImage::ColorFor(Type type, Color c, float imageAlpha) {
    switch (type) {
        case Type::Button:
            return {0.65f * c.r, 0.65f * c.g, 0.65f * c.b, imageAlpha};
        case Type::Panel:
            return c;
        case Type::TopBar:
            // The alpha moves 18% of the way to opaque: 0.5 becomes 0.59.
            return {0.82f * c.r, 0.82f * c.g, 0.82f * c.b, c.a + (1.0f - c.a) * 0.18f};
    }
    return c;
}

void ThemedImage::Awake() {
    image = GetComponent<Image>();
    if (World* w = node()->world())
        if (Node* n = w->FindNode(THEMER_PATH))
            for (auto& c : n->components())
                if (auto* source = dynamic_cast<IThemeColorSource*>(c.get())) {
                    themer = source;
                    // themer points into this same component, so the other methods test
                    // themerComponent before they use it.
                    themerComponent = c.get();
                    break;
                }
}

void ThemedImage::OnEnable() {
    if (themerComponent) changeHandle = themer->ColorChangedEvent().Add([this] { UpdateColor(); });
    // Catches up with changes that were announced while the image was disabled.
    UpdateColor();
}

void ThemedImage::OnDisable() {
    if (themerComponent && changeHandle != 0) themer->ColorChangedEvent().Remove(changeHandle);
    changeHandle = 0;
}

void ThemedImage::UpdateColor() {
    if (!image || !themerComponent) return;
    // The image's present alpha goes in, so a Button keeps it through repeated updates, while the
    // other types take theirs from the theme.
    image->color = ColorFor(type, themer->GetColor(), image->color.a);
}
