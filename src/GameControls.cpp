/*
 * Turns the table of actions and the player's stored choices into the keys in force now. A lookup,
 * a binding check and the panel's text all go through keysOf, which reads the preference store
 * afresh on every call, so a new binding shows at the next call with nothing to refresh. Only an
 * action's first key can be chosen; gamepad buttons come straight from the table.
 */
#include "GameControls.h"

#include <algorithm>
#include <iterator>

#include "GameKeys.h"
#include "platform/prefs/PrefStore.h"

namespace controls {

// Other names come back as a view of the caller's own characters, so the argument must outlive the
// result.
std::string_view shownKey(std::string_view name) {
    if (name == "Escape") return "Esc";
    if (name == "Return") return "Enter";
    return name;
}

namespace {
// The order is part of the save format, since a choice is stored as a place in this list: A is 1,
// 0 is 27, F1 is 37. Inserting or reordering names would change the keys players have already
// chosen; new ones belong at the end.
std::vector<std::string> bindableKeys() {
    std::vector<std::string> out;
    for (char c = 'A'; c <= 'Z'; ++c) out.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) out.emplace_back(1, c);
    for (int f = 1; f <= 12; ++f) out.push_back("F" + std::to_string(f));
    for (const char* name : {"Up", "Down", "Left", "Right", "Space", "Return", "Tab", "Backspace",
                             "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Pause",
                             "Left Shift", "Right Shift", "Left Ctrl", "Right Ctrl", "Left Alt",
                             "Right Alt", "[", "]", "-", "=", ";", "'", ",", ".", "/", "\\", "`",
                             "Keypad Enter", "Keypad +", "Keypad -", "Keypad *", "Keypad /",
                             "Keypad ."})
        out.emplace_back(name);
    for (char c = '0'; c <= '9'; ++c) out.push_back(std::string("Keypad ") + c);
    return out;
}

std::string storedKey(const Row& row) { return std::string(keys::kSettingsPrefix) + "key." + row.id; }

// The first key of `row` now.
std::string firstKey(const Row& row) {
    // A place outside the list, like the 0 of an absent entry, falls back to the table's key.
    const int place = keys::setting(storedKey(row).c_str(), 0);
    if (place >= 1 && place <= static_cast<int>(kBindableKeys.size()))
        return kBindableKeys[static_cast<std::size_t>(place - 1)];
    return row.keys[0];
}

const Row* rowOf(Action action) {
    for (const Row& row : kRows)
        if (row.action == action) return &row;
    return nullptr;
}

}  // namespace

// Filled during static initialisation, so another file's static initialiser may still find it
// empty.
const std::vector<std::string> kBindableKeys = bindableKeys();

std::vector<std::string> keysOf(const Row& row) {
    std::vector<std::string> out{firstKey(row)};
    for (std::size_t i = 1; i < std::size(row.keys); ++i) {
        const char* key = row.keys[i];
        if (!*key || std::find(out.begin(), out.end(), key) != out.end()) continue;
        bool taken = false;  // another action's chosen first key wins over a table's second one
        // Compares with firstKey, not keysOf, which would call itself without end.
        for (const Row& other : kRows) taken = taken || (&other != &row && firstKey(other) == key);
        if (!taken) out.emplace_back(key);
    }
    // Escape always goes back, so that no choice of keys leaves the player without a way out.
    if (row.action == Action::Back && out.front() != "Escape") out.emplace_back("Escape");
    return out;
}

std::optional<Action> actionOfKey(std::string_view keyName) {
    for (const Row& row : kRows)
        for (const std::string& key : keysOf(row))
            if (keyName == key) return row.action;
    return std::nullopt;
}

std::string bind(Action action, const std::string& keyName) {
    const Row* row = rowOf(action);
    const auto place = std::find(kBindableKeys.begin(), kBindableKeys.end(), keyName);
    if (!row || place == kBindableKeys.end())
        return (keyName.empty() ? std::string("That key") : keyName) + " cannot be given to an action.";
    for (const Row& other : kRows) {
        // An action may take its own second key: Drive given Up then has Up alone, and W becomes
        // free.
        if (&other == row) continue;
        const std::vector<std::string> taken = keysOf(other);
        if (std::find(taken.begin(), taken.end(), keyName) != taken.end())
            return keyName + " is already " + other.does + ": give that another key first.";
    }
    // Counted from 1 to keep 0 for the table's key: W, at index 22, is stored as 23.
    engine::prefs().setInt(storedKey(*row), static_cast<int>(place - kBindableKeys.begin()) + 1);
    return {};
}

void resetKeys() {
    for (const Row& row : kRows)  // 0: the table's key
        if (engine::prefs().hasKey(storedKey(row))) engine::prefs().setInt(storedKey(row), 0);
}

std::optional<Action> actionOfPadButton(std::string_view buttonName) {
    // Unused slots are empty strings, so they are skipped lest an empty name match one.
    for (const Row& row : kRows)
        for (const char* button : row.padButtons)
            if (*button && buttonName == button) return row.action;
    return std::nullopt;
}

std::string lines(Device device) {
    std::string out;
    for (const Row& row : kRows) {
        std::string how;
        if (device == Device::Keyboard) {
            for (const std::string& key : keysOf(row))
                how += (how.empty() ? "" : " or ") + std::string(shownKey(key));
            if (!how.empty()) how += row.keysNote;
        } else {
            how = device == Device::Pointer ? row.pointer : row.gamepad;
        }
        // An action the device cannot do gets no line, as with Brake hard for the pointer.
        if (how.empty()) continue;
        out += (out.empty() ? "" : "\n") + std::string(row.does) + ": " + how;
    }
    return out;
}

}  // namespace controls
