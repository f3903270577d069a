#pragma once
// The settings' Keys panel: one button per action of the controls' table showing the action's
// first key. A click listens for the next key pressed, which becomes the action's first key
// unless another action has it (refused, the message saying which) or it is no key an action
// can have; Escape stops listening and changes nothing. Reset gives every action its keys of
// the table back. The choices are kept among the settings, which no reset of progress erases.

#include "platform/core/Engine.h"
#include "platform/ui/Text.h"

class KeyBindings : public engine::Component {
public:
    engine::CheckedArray<engine::Ref<engine::Text>> keyTexts;  // one per row of the table
    engine::Ref<engine::Text> message;                          // optional

    void started() override;
    void update() override;
    void deactivated() override;

    void Change(int row);  // listens for row's new first key (rows counted from 0)
    void Reset();

    static void reflect(engine::TypeBuilder<KeyBindings>& t);

private:
    void show();
    void say(const std::string& text);
    int listening_ = -1;  // the row waiting for its key
};
