#pragma once
// The controls of a replay being watched, on a canvas of their own over the game scene: pause and
// play, the speed (1x, 2x, 4x in turn), a jump of some seconds back or ahead, how far the run has come (a bar and
// the time), Save (a file on the desktop, a download in the browser), Link (in the browser: a
// link that carries the run) and Back (to the best times). While a replay plays they show and
// the driving controls, which the watcher cannot use, fade out; otherwise the bar is hidden.
// The canvas is display-only (engine::kDisplayOnlyTag): a run plays the same with it or without.
//
// Its buttons are the watcher's: the game lets their clicks through while a replay refuses every
// other (Game's click observer knows them by their target type). Each asks ReplayTheatre, which
// the game serves between frames.

#include <optional>

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class ReplayWatch : public engine::Component {
public:
    engine::Ref<engine::SceneObject> bar;  // the controls, shown while a replay plays
    // Over the game once the run has ended, under the controls: its last panel is the run's, not
    // the watcher's.
    engine::Ref<engine::SceneObject> endShade;
    engine::Ref<engine::Text> status;      // "Level 3  0:25 / 0:49"
    engine::Ref<engine::Image> progress;   // filled as far as the run has come
    engine::Ref<engine::Text> pauseLabel;  // "II" while it plays, ">" while paused
    engine::Ref<engine::Text> speedLabel;  // the speed it plays at: "1x", "2x", "4x"
    engine::Ref<engine::SceneObject> linkButton;  // only where the front end makes links
    engine::Ref<engine::CanvasGroup> drivingControls;

    void started() override;
    void update() override;

    void TogglePause();
    void NextSpeed();  // 1x, 2x, 4x, then 1x again
    void Jump(int seconds);
    void Back();
    void Save();
    void Link();

    // Shows the show as it stands (also while paused, when no frame runs).
    void refresh();

    static void reflect(engine::TypeBuilder<ReplayWatch>& t);

private:
    std::optional<bool> shown_;  // whether the bar is up; none before the first refresh
};
