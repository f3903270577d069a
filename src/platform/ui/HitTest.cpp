/*
 * Finds the button under a point by walking the laid-out elements from last drawn to first. The
 * first one that contains the point and catches the pointer settles the answer, even when that is
 * no button. clickAt() then clicks what buttonAt() found.
 */
#include "platform/ui/HitTest.h"

#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"

namespace engine {

namespace {

bool catchesPointer(const SceneObject& o) {
    // Holds for a switched-off button too, so it still blocks what lies behind.
    if (o.getComponent<Button>()) return true;
    Ref<Image> image = o.getComponent<Image>();
    return image && image->enabled() && image->raycastTarget;
}

Ref<Button> enclosingButton(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent().tryGet())
        if (Ref<Button> b = p->getComponent<Button>()) return b;
    return {};
}

}  // namespace

Ref<Button> buttonAt(Vec3 screenPoint, int windowW, int windowH) {
    std::vector<UiElement> elements = layoutUi(windowW, windowH);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const SceneObject& o = *it->object;
        if (!it->rect.contains(screenPoint) || !catchesPointer(o)) continue;
        Ref<Button> button = enclosingButton(o);
        return button && button->acceptsClicks() ? button : Ref<Button>{};
    }
    return {};
}

bool clickAt(Vec3 screenPoint, int windowW, int windowH) {
    Ref<Button> button = buttonAt(screenPoint, windowW, windowH);
    return button && button->click();
}

}  // namespace engine
