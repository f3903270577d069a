#pragma once
// A UI button. A click calls an operation by name on a component of a target object, with an
// optional argument (an integer, a float, a bool, a string or a scene object, as the operation
// takes). A button with neither target nor operation is bound to nothing and clicks quietly.

#include <functional>
#include <string>

#include "platform/core/Engine.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;
    // The button that goes forward in its panel (Resume, Next, Try again): the keyboard's first
    // move lands on it, so Tab and Enter never start with a destructive one.
    bool primary = false;
    Ref<SceneObject> target;  // the object whose component receives the click
    std::string targetType;   // the component type on `target`
    std::string op;           // the operation to call
    int intArgument = 0;
    float floatArgument = 0;
    bool boolArgument = false;
    std::string stringArgument;
    Ref<SceneObject> objectArgument;

    // A user's click: ignored unless the button is active, interactable and under no canvas
    // group that blocks it. Returns whether the click was delivered.
    bool click();
    // Sees each click a user makes between frames (a press on the screen, a script's or the
    // autopilot's) once it is accepted and before it is delivered, and may hold it back: a run
    // being recorded keeps it, a replay being watched refuses the watcher's. The game's own
    // clicks during a frame (the back key's) are not shown: a replay makes them again by itself.
    using ClickObserver = std::function<bool(const Button&)>;
    static void setClickObserver(ClickObserver observer);
    // Whether a click would be delivered now.
    bool acceptsClicks() const;
    // Calls the bound operation at once (what click() does once it has been accepted). A missing
    // target, type or operation throws MissingReference naming it.
    void invokeBinding();

    static void reflect(TypeBuilder<Button>& t) {
        t.field("interactable", &Button::interactable)
            .field("primary", &Button::primary)
            .field("target", &Button::target)
            .optional()  // the binding is checked as a whole: an unbound button does nothing
            .field("targetType", &Button::targetType)
            .field("op", &Button::op)
            .field("intArgument", &Button::intArgument)
            .field("floatArgument", &Button::floatArgument)
            .field("boolArgument", &Button::boolArgument)
            .field("stringArgument", &Button::stringArgument)
            .field("objectArgument", &Button::objectArgument)
            .optional();
    }
};

}  // namespace engine
