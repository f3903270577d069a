/*
 * Decides whether a button takes a click and turns an accepted one into a call on another object's
 * component. click() checks acceptsClicks(), then asks the one observer all buttons share, then
 * runs invokeBinding() inside the world's guard. The binding is looked up by name on each call, so
 * a wrong name shows up only when clicked.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

namespace engine {

namespace {
Button::ClickObserver& clickObserver() {
    static Button::ClickObserver observer;
    return observer;
}
}  // namespace

void Button::setClickObserver(ClickObserver observer) { clickObserver() = std::move(observer); }

bool Button::acceptsClicks() const {
    if (!isActiveAndEnabled() || !interactable) return false;
    // Starts at the button's own object, so a group or canvas there counts too; a disabled group
    // blocks nothing.
    for (Ref<SceneObject> o = objectRef(); o; o = o->parent()) {
        Ref<CanvasGroup> group = o->getComponent<CanvasGroup>();
        if (group && group->enabled() && !group->interactable) return false;
        // A switched-off canvas hides its tree, and what is not shown takes no click.
        if (Ref<Canvas> canvas = o->getComponent<Canvas>(); canvas && !canvas->enabled())
            return false;
    }
    return true;
}

bool Button::click() {
    if (!acceptsClicks()) return false;
    // Asked last, so the observer sees only acceptable clicks; while the world is busy the click
    // goes ahead unasked.
    if (clickObserver() && !world().busy() && !clickObserver()(*this)) return false;
    world().guarded(*this, "click", [&] { invokeBinding(); });
    return true;
}

void Button::invokeBinding() {
    // Only a button lacking both is unbound; with just one set, the lookups below still run.
    if (target.isNull() && op.empty()) return;
    SceneObject& o = target.get();
    const TypeInfo* type = registry().find(targetType);
    if (!type) throw MissingReference("no component type named '" + targetType + "'");
    Component* receiver = nullptr;
    // With several matches, the first in component order receives the call.
    for (const Ref<Component>& c : o.components())
        if (Component* p = c.tryGet(); p && type->isInstance(*p)) {
            receiver = p;
            break;
        }
    if (!receiver) throw MissingReference("no " + targetType + " on '" + o.path() + "'");
    // Searched on the receiver's own type, which need not be targetType itself.
    const OpInfo* operation = receiver->type().findOp(op);
    if (!operation) throw MissingReference(targetType + " has no operation '" + op + "'");
    Value argument;
    // The operation's declared kind picks the field: one taking Int gets intArgument, and the
    // other arguments are ignored.
    switch (operation->argument.kind) {
        case FieldType::None:
            break;
        case FieldType::Int:
            argument = intArgument;
            break;
        case FieldType::Float:
            argument = floatArgument;
            break;
        case FieldType::Bool:
            argument = boolArgument;
            break;
        case FieldType::String:
            argument = stringArgument;
            break;
        case FieldType::Object:
            argument = objectArgument;
            break;
        default:
            throw MissingReference(targetType + "." + op + " takes " +
                                   operation->argument.describe() + ", which a button cannot pass");
    }
    operation->call(*receiver, argument);
}

}  // namespace engine
