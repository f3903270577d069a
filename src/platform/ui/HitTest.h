#pragma once
// The pointer against the UI as laid out for a window size (see RectLayout.h).

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"

namespace engine {

// The button a click at `screenPoint` (window pixels, y down) goes to, or an empty handle. The
// topmost active object under the point that catches the pointer (a button, or an image marked
// as a raycast target) takes it: the highest canvas sortOrder, then the later in the hierarchy.
// Inactive objects are skipped. A picture hands the click to the button it lies in. When the
// catcher does not accept clicks (not interactable, or under a canvas group that is not), the
// answer is empty: a greyed-out dialog swallows clicks rather than passing them to the menu
// behind it.
Ref<Button> buttonAt(Vec3 screenPoint, int windowW, int windowH);

// A user's click at `screenPoint`: delivered to buttonAt's button. Returns whether it was.
bool clickAt(Vec3 screenPoint, int windowW, int windowH);

}  // namespace engine
