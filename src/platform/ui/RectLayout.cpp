#include "platform/ui/RectLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TouchScreen.h"

namespace engine {

TouchScreen& touchScreen() {
    static TouchScreen screen;
    return screen;
}

namespace {

bool fingerSized(const SceneObject& o) {
    if (!touchScreen().on) return false;
    for (const SceneObject* p = &o; p; p = p->parent().tryGet())
        if (p->getComponent<PointerSized>()) return false;
    return true;
}

}  // namespace

float leastTargetPixels(const SceneObject& o) {
    return fingerSized(o) ? TouchScreen::kTargetPoints * touchScreen().pixelsPerPoint : 0;
}

float leastTextPixels(const SceneObject& o) {
    return fingerSized(o) ? TouchScreen::kTextPoints * touchScreen().pixelsPerPoint : 0;
}

float Canvas::scaleFor(int windowW, int windowH) const {
    float w = referenceWidth, h = referenceHeight;
    if (windowH > windowW && uprightReferenceWidth > 0 && uprightReferenceHeight > 0) {
        w = uprightReferenceWidth;
        h = uprightReferenceHeight;
    }
    if (w <= 0 || h <= 0 || windowW <= 0 || windowH <= 0) return 1;
    return std::min(static_cast<float>(windowW) / w, static_cast<float>(windowH) / h);
}

namespace {

// A UI object's rect in layout units (y up), and the map from those units to window pixels
// measured up from the bottom edge: pixel = origin + scale * unit. A child's rect is in the same
// units as its parent's, before the child's own scale, which only changes the map.
struct Frame {
    float x0 = 0, y0 = 0, w = 0, h = 0;
    float ox = 0, oy = 0, sx = 1, sy = 1;
    bool upright = false;  // the window is taller than wide: UprightLayouts hold
};

float lerp(float a, float b, float t) { return a + (b - a) * t; }

Frame rootFrame(const Canvas& canvas, int windowW, int windowH) {
    float k = canvas.scaleFor(windowW, windowH);
    return {0, 0, static_cast<float>(windowW) / k, static_cast<float>(windowH) / k, 0, 0, k, k,
            windowH > windowW};
}

Frame childFrame(const Frame& parent, const SceneObject& child) {
    Frame f = parent;
    Vec3 pivot{0.5f, 0.5f, 0};
    const RectFields* fields = nullptr;
    if (Ref<UprightLayout> upright = child.getComponent<UprightLayout>(); upright && parent.upright)
        fields = &upright.get();
    else if (Ref<RectLayout> layout = child.getComponent<RectLayout>())
        fields = &layout.get();
    if (fields) {
        const RectFields& l = *fields;
        pivot = l.pivot;
        f.w = (l.anchorMax.x - l.anchorMin.x) * parent.w + l.size.x;
        f.h = (l.anchorMax.y - l.anchorMin.y) * parent.h + l.size.y;
        f.x0 = parent.x0 + lerp(l.anchorMin.x, l.anchorMax.x, pivot.x) * parent.w + l.offset.x -
               pivot.x * f.w;
        f.y0 = parent.y0 + lerp(l.anchorMin.y, l.anchorMax.y, pivot.y) * parent.h + l.offset.y -
               pivot.y * f.h;
    }
    Vec3 p = child.localPosition();
    f.x0 += p.x;
    f.y0 += p.y;
    Vec3 k = child.localScale();
    if (const float least = child.getComponent<Button>() ? leastTargetPixels(child) : 0; least > 0) {
        // A finger's least, about the pivot (which the scaling below keeps in place).
        const float wide = std::abs(parent.sx * k.x), high = std::abs(parent.sy * k.y);
        if (wide > 0 && f.w * wide < least) {
            f.x0 -= pivot.x * (least / wide - f.w);
            f.w = least / wide;
        }
        if (high > 0 && f.h * high < least) {
            f.y0 -= pivot.y * (least / high - f.h);
            f.h = least / high;
        }
    }
    // Scaling by k about the pivot q: pixel = o + s * (q + (u - q) * k)
    //                                      = (o + s * q * (1 - k)) + (s * k) * u.
    float qx = f.x0 + pivot.x * f.w;
    float qy = f.y0 + pivot.y * f.h;
    f.ox = parent.ox + parent.sx * qx * (1 - k.x);
    f.oy = parent.oy + parent.sy * qy * (1 - k.y);
    f.sx = parent.sx * k.x;
    f.sy = parent.sy * k.y;
    return f;
}

ScreenRect toScreen(const Frame& f, int windowH) {
    float xa = f.ox + f.sx * f.x0, xb = f.ox + f.sx * (f.x0 + f.w);
    float ya = f.oy + f.sy * f.y0, yb = f.oy + f.sy * (f.y0 + f.h);
    return {std::min(xa, xb), static_cast<float>(windowH) - std::max(ya, yb), std::abs(xb - xa),
            std::abs(yb - ya)};
}

struct Layouter {
    int windowW, windowH;
    std::vector<UiElement> elements;

    void visit(const SceneObject& o, const Frame* parent, int sortOrder) {
        if (!o.activeInHierarchy() || o.isDestroyRequested()) return;
        Ref<Canvas> canvas = o.getComponent<Canvas>();
        if (canvas && !canvas->enabled()) return;  // a switched-off canvas hides its tree
        Frame frame;
        const Frame* inTree = nullptr;
        if (parent) {
            frame = childFrame(*parent, o);
            inTree = &frame;
        } else if (canvas) {
            frame = rootFrame(*canvas, windowW, windowH);
            sortOrder = canvas->sortOrder;
            inTree = &frame;
        }
        if (inTree) elements.push_back({o.self(), toScreen(frame, windowH), sortOrder});
        for (const Ref<SceneObject>& child : o.children())
            if (const SceneObject* c = child.tryGet()) visit(*c, inTree, sortOrder);
    }
};

}  // namespace

std::optional<ScreenRect> screenRect(const SceneObject& o, int windowW, int windowH) {
    // The chain from the object up to the highest object carrying a canvas, which is the root.
    std::vector<const SceneObject*> chain;
    std::size_t root = 0;
    bool underCanvas = false;
    for (const SceneObject* p = &o; p; p = p->parent().tryGet()) {
        chain.push_back(p);
        if (p->getComponent<Canvas>()) {
            root = chain.size() - 1;
            underCanvas = true;
        }
    }
    if (!underCanvas) return std::nullopt;
    Frame f = rootFrame(chain[root]->component<Canvas>(), windowW, windowH);
    for (std::size_t i = root; i-- > 0;) f = childFrame(f, *chain[i]);
    return toScreen(f, windowH);
}

std::vector<UiElement> layoutUi(int windowW, int windowH) {
    Layouter l{windowW, windowH, {}};
    for (const Ref<SceneObject>& r : world().roots())
        if (const SceneObject* o = r.tryGet()) l.visit(*o, nullptr, 0);
    std::stable_sort(
        l.elements.begin(), l.elements.end(),
        [](const UiElement& a, const UiElement& b) { return a.sortOrder < b.sortOrder; });
    return std::move(l.elements);
}

}  // namespace engine
