#pragma once
// The best runs, on the main menu's best times: a Watch button for each level, live where the
// data folder keeps a best run of it that this version can play (made on these scenes), and
// Import, a replay from elsewhere to watch (the browser's upload; on the desktop it says how:
// a file dropped on the window, or --replay). When a show ends, the menu that comes next opens
// the best times again, where the watcher left them.

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"

class BestRuns : public engine::Component {
public:
    engine::Ref<engine::SceneObject> scores;  // the best times' popup
    engine::CheckedArray<engine::Ref<engine::Button>> watchButtons;  // levels 1, 2, ...

    void started() override;

    void Watch(int level);
    void Import();

    static void reflect(engine::TypeBuilder<BestRuns>& t) {
        t.field("scores", &BestRuns::scores)
            .field("watchButtons", &BestRuns::watchButtons)
            .op("Watch", &BestRuns::Watch)
            .op("Import", &BestRuns::Import);
    }

private:
    // The kept best run of `level`; empty when the store keeps no data folder.
    static std::filesystem::path bestFile(int level);
};
