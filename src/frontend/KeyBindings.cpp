/*
 * Lets the player replace the first key of an action. Change() marks a row as listening and asks
 * the input for the next typed key; update() polls for that key, ends the listening and hands the
 * key to the controls table. listening_ holds the waiting row, or -1 when none waits, and show()
 * uses it to write the prompt in place of the key.
 */
#include "frontend/KeyBindings.h"

#include <iterator>
#include <string>

#include "GameControls.h"
#include "platform/input/Input.h"

using namespace engine;

namespace {
constexpr int kRowCount = static_cast<int>(std::size(controls::kRows));
}  // namespace

void KeyBindings::reflect(TypeBuilder<KeyBindings>& t) {
    t.field("keyTexts", &KeyBindings::keyTexts)
        .field("message", &KeyBindings::message)
        .optional()
        .op("Change", &KeyBindings::Change)
        .op("Reset", &KeyBindings::Reset);
}

void KeyBindings::started() {
    // A wrong number of texts is only logged; show() stops at the shorter of the two lengths.
    if (keyTexts.size() != kRowCount)
        log().error("key bindings '" + object().path() + "': " + std::to_string(keyTexts.size()) +
                    " key texts for the " + std::to_string(kRowCount) + " actions");
    show();
    say("");
}

void KeyBindings::show() {
    for (int i = 0; i < keyTexts.size() && i < kRowCount; ++i)
        keyTexts[i]->setTextUtf8(
            i == listening_ ? "press a key"
                            : controls::shownKey(controls::keysOf(controls::kRows[i]).front()));
}

void KeyBindings::say(const std::string& text) {
    if (message) message->setTextUtf8(text);
}

void KeyBindings::Change(int row) {
    if (row < 0 || row >= kRowCount) return;
    listening_ = row;
    input().listenForKey(true);
    say(std::string("Press the key for ") + controls::kRows[row].does + " (Esc: keep it).");
    show();
}

void KeyBindings::update() {
    if (listening_ < 0) return;
    const std::string key = input().takeTypedKey();
    if (key.empty()) return;
    const controls::Row& row = controls::kRows[listening_];
    // Cleared before show() runs, so the row shows its key again instead of the prompt. The row
    // reference is taken first because it needs the old index.
    listening_ = -1;
    input().listenForKey(false);
    if (key == "Escape") {
        say("");
    } else if (const std::string refused = controls::bind(row.action, key); !refused.empty()) {
        say(refused);
    } else {
        say(std::string(row.does) + ": " + std::string(controls::shownKey(key)) + ".");
    }
    show();
}

void KeyBindings::deactivated() {  // closed while listening: the keys work as before
    // Listening has to end here, as update() is where it would otherwise be switched off.
    if (listening_ < 0) return;
    listening_ = -1;
    input().listenForKey(false);
}

void KeyBindings::Reset() {
    controls::resetKeys();
    say("Every key is back as it was.");
    show();
}
