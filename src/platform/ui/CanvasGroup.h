#pragma once
// Alpha and input blocking for a panel and everything beneath it.

#include "platform/core/Engine.h"

namespace engine {

class CanvasGroup : public Component {
public:
    float alpha = 1;           // 0 transparent .. 1 opaque; not clamped (faders overshoot a step)
    bool interactable = true;  // false blocks every button beneath it

    static void reflect(TypeBuilder<CanvasGroup>& t) {
        t.field("alpha", &CanvasGroup::alpha).field("interactable", &CanvasGroup::interactable);
    }
};

}  // namespace engine
