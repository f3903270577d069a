// The autopilot's menus: the buttons of the screen, and which one a player presses next (play in
// the main menu, the highest open level, the close buttons of instruction panels, next on the
// success panel, the skip of a cut scene seen before).

#include <algorithm>
#include <optional>

#include "client/autopilot/detail/AutopilotPlay.h"
#include "frontend/CLManager.h"
#include "level/GameManager.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Button.h"
#include "town/StreetGrid.h"
#include "town/StreetLife.h"

namespace client {

using autopilot::Clickable;
using autopilot::Role;
using engine::Ref;
using engine::SceneObject;

namespace {

// Frames left between two clicks, so that the game has answered one before the next.
constexpr int kClickPause = 5;

}  // namespace

// Besides the buttons, the scene's solids and districts for the map, in the same walk.
void Autopilot::Play::scan() {
    scanned = true;
    for (const Ref<SceneObject>& root : engine::world().roots()) {
        const SceneObject* r = root.tryGet();
        if (!r || r->persistent()) continue;
        autopilot::walk(root, [&](const SceneObject& o) {
            for (const Ref<engine::Component>& ref : o.components()) {
                engine::Component* c = ref.tryGet();
                if (auto* b = dynamic_cast<engine::Button*>(c)) {
                    if (auto role = Menus::roleOf(*b))
                        menus.buttons.push_back({b->self<engine::Button>(), *role});
                } else if (auto* col = dynamic_cast<engine::Collider*>(c); col && !col->isTrigger) {
                    driving.solids.push_back(col->self<engine::Collider>());
                } else if (auto* cl = dynamic_cast<CLManager*>(c)) {
                    menus.levelSelection = cl->self<CLManager>();
                } else if (auto* grid = dynamic_cast<StreetGrid*>(c)) {
                    driving.districts.push_back(grid->self<StreetGrid>());
                } else if (auto* life = dynamic_cast<StreetLife*>(c)) {
                    driving.streetLife = life->self<StreetLife>();
                }
            }
        });
    }
}

std::optional<Role> Autopilot::Play::Menus::roleOf(const engine::Button& b) {
    struct Binding {
        const char* type;
        const char* op;
        Role role;
    };
    static constexpr Binding kBindings[] = {
        {"MainMenu", "PlayLevel", Role::Play},
        {"CLManager", "LevelSelect", Role::LevelSelect},
        {"GameManager", "closeInstructionPanel", Role::CloseInstruction},
        {"GameManager", "nextLevel", Role::Next},
        {"CutSceneSkip", "Skip", Role::SkipCutScene},
    };
    for (const Binding& k : kBindings)
        if (b.targetType == k.type && b.op == k.op) return k.role;
    return std::nullopt;
}

// A click moves the game on, unless it is the same click again: a button that does nothing
// leaves the autopilot stuck.
bool Autopilot::Play::Menus::press(engine::Button& b, Headway& headway) {
    b.click();
    clickPause = kClickPause;
    if (lastClicked != b.self<engine::Button>()) headway.made();
    lastClicked = b.self<engine::Button>();
    engine::input().setDriving({});
    return true;
}

bool Autopilot::Play::Menus::click(Role role, Headway& headway, int argument) {
    for (const Clickable& c : buttons) {
        engine::Button* b = c.button.tryGet();
        if (c.role != role || !b || !b->acceptsClicks()) continue;
        if (argument >= 0 && b->intArgument != argument) continue;
        return press(*b, headway);
    }
    return false;
}

// The highest level the selection screen shows open.
bool Autopilot::Play::Menus::clickLevel(Headway& headway) {
    const CLManager* cl = levelSelection.tryGet();
    if (!cl || !cl->hasStarted()) return false;
    return click(Role::LevelSelect, headway, std::min(GameManager::kLevelCount, cl->levelID + 1));
}

}  // namespace client
