#include "platform/ui/BackAction.h"

#include "platform/input/Input.h"
#include "platform/ui/RectLayout.h"

namespace engine {

namespace {
// The order of the layout does not depend on the window's size; any size will do.
constexpr int kAnyWidth = 1280, kAnyHeight = 720;
}  // namespace

bool routeBackKey() {
    if (!input().backKeyDown()) return false;
    const std::vector<UiElement> shown = layoutUi(kAnyWidth, kAnyHeight);
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const Ref<BackAction> action = it->object->getComponent<BackAction>();
        if (!action || !action->enabled()) continue;
        input().consumeBackKey();
        world().guarded(*action, "back key", [&] {
            Button& button = action->button.get();
            if (button.acceptsClicks()) button.click();
        });
        return true;
    }
    return false;
}

void BackKeyRouter::beforeUpdate() { routeBackKey(); }

}  // namespace engine
