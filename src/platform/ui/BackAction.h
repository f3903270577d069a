#pragma once
// The back key (Esc, a gamepad's B or Back, a phone's back button) closes what is on top. A
// popup or panel names the button that the back key presses while it is shown (its close, no or
// resume button); the HUD of a level names its pause button.
//
// Once a frame, after physics and before the every-frame pass, the router hands a back-key press
// to the topmost active BackAction: the one drawn last (highest canvas sortOrder, then later in
// the hierarchy, as the pointer sees them). It clicks its button when the button takes clicks and
// consumes the key either way, so the screen under a modal popup never sees it, and components
// that read the back key themselves (a menu's exit dialog) act only when nothing was on top.

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"

namespace engine {

class BackAction : public Component {
public:
    Ref<Button> button;  // pressed by the back key while this object is the topmost one shown

    static void reflect(TypeBuilder<BackAction>& t) { t.field("button", &BackAction::button); }
};

class BackKeyRouter : public Service {
public:
    void beforeUpdate() override;
};

// The back-key press as the router handles it: whether a BackAction took it.
bool routeBackKey();

}  // namespace engine
