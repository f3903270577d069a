#pragma once
// Lets a player skip a cut scene seen before: while one runs that the player had watched to its
// hand-over once before (in this run or an earlier one), a layer over the picture offers "Skip",
// pressed by a tap
// anywhere, Enter (the only button on screen) or the back key. Skipping runs the rest of the cut
// scene's hand-over at once, in order, so that every object ends where the end would leave it;
// a hand-over that opens the instruction panel stops there, as it does when played. What was
// seen is kept beside the settings, which no reset erases.

#include <string>

#include "platform/core/Engine.h"
#include "presentation/CutScene.h"

class CutSceneSkip : public engine::Component {
public:
    engine::Ref<engine::SceneObject> layer;  // shown while the running cut scene can be skipped

    void lateUpdate() override;  // after the sequences, so that a panel they open hides it at once
    void Skip();  // the layer's button

    static void reflect(engine::TypeBuilder<CutSceneSkip>& t) {
        t.field("layer", &CutSceneSkip::layer).op("Skip", &CutSceneSkip::Skip);
    }

private:
    engine::Ref<CutScene> watching_;  // the cut scene whose shot is being timed
    double shotStart_ = 0;            // game time its shot began
    bool seenBefore_ = false;         // it had been watched before this showing
};
