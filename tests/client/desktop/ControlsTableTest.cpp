// The controls' table, which the window's keys and gamepad buttons are bound from and the
// settings' controls panel lists: every name in it is one the window's keyboard and gamepad
// layers know, and no key or button does two things.

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "GameControls.h"

namespace {

TEST(ControlsTable, EveryKeyAndButtonIsOneTheWindowKnowsAndDoesOneThing) {
    std::map<std::string, const char*> keys, buttons;
    std::set<int> actions;
    for (const controls::Row& row : controls::kRows) {
        EXPECT_TRUE(actions.insert(static_cast<int>(row.action)).second) << row.does << " twice";
        for (const char* key : row.keys) {
            if (!*key) continue;
            const SDL_Keycode code = SDL_GetKeyFromName(key);
            EXPECT_NE(code, SDLK_UNKNOWN) << row.does << ": no key is named \"" << key << "\"";
            EXPECT_STREQ(SDL_GetKeyName(code), key) << "the key is heard back by its name";
            const auto [it, added] = keys.emplace(key, row.does);
            EXPECT_TRUE(added) << key << " both " << it->second << " and " << row.does;
            EXPECT_EQ(controls::actionOfKey(key), row.action) << key;
        }
        for (const char* button : row.padButtons) {
            if (!*button) continue;
            const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(button);
            EXPECT_NE(b, SDL_CONTROLLER_BUTTON_INVALID) << row.does << ": no button " << button;
            EXPECT_STREQ(SDL_GameControllerGetStringForButton(b), button);
            const auto [it, added] = buttons.emplace(button, row.does);
            EXPECT_TRUE(added) << button << " both " << it->second << " and " << row.does;
            EXPECT_EQ(controls::actionOfPadButton(button), row.action) << button;
        }
    }
    EXPECT_EQ(actions.size(), std::size(controls::kRows));
    EXPECT_EQ(controls::actionOfKey("Q"), std::nullopt) << "a key the table leaves out does nothing";
    EXPECT_EQ(controls::actionOfPadButton("dpup"), std::nullopt) << "the D-pad moves the focus";
}

}  // namespace
