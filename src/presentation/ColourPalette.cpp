/*
 * When the colour-safe setting is on, created() walks the scene's object tree once and passes the
 * colours of three component kinds through safeFor(), which looks each one up by its place in two
 * parallel arrays. It has to run before other components copy those colours, as Guidance does when
 * it builds its arrow in started().
 */
#include "presentation/ColourPalette.h"

#include <cmath>
#include <functional>

#include "GameSettings.h"
#include "platform/minimap/MiniMap.h"
#include "platform/ui/Image.h"
#include "presentation/Guidance.h"

using namespace engine;

namespace {
// Colours read from a scene file come through bytes: equal within a byte's step.
bool same(Color a, Color b) {
    // Rounding to a byte moves a channel by at most half a step, 0.5/255, so 0.6 covers that and
    // still tells neighbouring byte values apart.
    constexpr float kStep = 0.6f / 255;
    return std::abs(a.r - b.r) < kStep && std::abs(a.g - b.g) < kStep &&
           std::abs(a.b - b.b) < kStep;
}

// Walks depth first with its own stack. Roots and children are pushed in reverse so that they are
// visited in scene order, and no test skips inactive objects.
void eachObject(const std::function<void(SceneObject&)>& visit) {
    std::vector<Ref<SceneObject>> stack(world().roots().rbegin(), world().roots().rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back().tryGet();
        stack.pop_back();
        if (!o) continue;
        visit(*o);
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            stack.push_back(*it);
    }
}
}  // namespace

// The first match wins, and alpha stays that of `c`, so a translucent picture keeps its
// translucency.
Color ColourPalette::safeFor(Color c) const {
    for (int i = 0; i < usual.size() && i < safe.size(); ++i)
        if (same(c, usual[i])) return {safe[i].r, safe[i].g, safe[i].b, c.a};
    return c;
}

void ColourPalette::created() {
    if (usual.size() != safe.size())
        log().error("colour palette '" + object().path() + "': " + std::to_string(usual.size()) +
                    " usual colours but " + std::to_string(safe.size()) +
                    " safe ones; only the first of each pair are swapped");
    if (!settings::colourSafe()) return;
    // One pass only: a second would swap again wherever a safe colour is also listed as a usual
    // one.
    eachObject([&](SceneObject& o) {
        for (const Ref<Component>& c : o.components()) {
            Component* component = c.tryGet();
            if (auto* marker = dynamic_cast<MiniMapMarker*>(component))
                marker->color = safeFor(marker->color);
            else if (auto* guidance = dynamic_cast<Guidance*>(component))
                guidance->arrowColor = safeFor(guidance->arrowColor);
            else if (auto* image = dynamic_cast<Image*>(component))
                image->color = safeFor(image->color);
        }
    });
}
