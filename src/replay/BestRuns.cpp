/*
 * Finds each level's kept best run beside the preference store, checks at start which of them can
 * be played, and passes the chosen file's path to the replay theatre.
 */
#include "replay/BestRuns.h"

#include "GameVersion.h"
#include "platform/app/App.h"
#include "platform/content/SceneManager.h"
#include "platform/prefs/PrefStore.h"
#include "replay/ReplayRecorder.h"
#include "replay/ReplayTheatre.h"

using replay::ReplayTheatre;

std::filesystem::path BestRuns::bestFile(int level) {
    const std::filesystem::path& store = engine::prefs().file();
    if (store.empty()) return {};
    return replay::ReplayRecorder::bestFile(store.parent_path() / "replays", level);
}

void BestRuns::started() {
    const std::uint64_t scenes = replay::playedContentHash(engine::scenes().scenesDir());
    for (int i = 0; i < watchButtons.size(); ++i) {
        // Buttons count from 0 and levels from 1, so button 0 stands for level 1. The whole file
        // is read and checked here, not just looked for.
        const std::filesystem::path file = bestFile(i + 1);
        watchButtons[i]->interactable =
            !file.empty() && replay::readFile(file, game::kVersion, scenes).replay.has_value();
    }
    ReplayTheatre* theatre = ReplayTheatre::of();
    if (theatre && theatre->backToScores) {
        // Cleared as it is used, so that a later visit to the menu does not open the popup again.
        theatre->backToScores = false;
        scores->setActive(true);
    }
}

void BestRuns::Watch(int level) {
    ReplayTheatre* theatre = ReplayTheatre::of();
    const std::filesystem::path file = bestFile(level);
    if (theatre && !file.empty()) theatre->watchFile(file);
}

void BestRuns::Import() {
    ReplayTheatre* theatre = ReplayTheatre::of();
    if (theatre && theatre->chooseFile)
        theatre->chooseFile();
    else
        engine::app().notify("To watch a replay file, drop it on this window, "
                             "or start the game with --replay FILE");
}
