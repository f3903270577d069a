#include "GameControls.h"

namespace controls {

namespace {
std::string_view shownKey(std::string_view name) {
    if (name == "Escape") return "Esc";
    if (name == "Return") return "Enter";
    return name;
}
}  // namespace

std::optional<Action> actionOfKey(std::string_view keyName) {
    for (const Row& row : kRows)
        for (const char* key : row.keys)
            if (*key && keyName == key) return row.action;
    return std::nullopt;
}

std::optional<Action> actionOfPadButton(std::string_view buttonName) {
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
            for (const char* key : row.keys)
                if (*key) how += (how.empty() ? "" : " or ") + std::string(shownKey(key));
            if (!how.empty()) how += row.keysNote;
        } else {
            how = device == Device::Pointer ? row.pointer : row.gamepad;
        }
        if (how.empty()) continue;
        out += (out.empty() ? "" : "\n") + std::string(row.does) + ": " + how;
    }
    return out;
}

}  // namespace controls
