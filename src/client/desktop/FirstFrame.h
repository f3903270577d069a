#pragma once
// When the desktop window and the browser's page may draw the frame just run. A scene built at
// the end of a frame has not started yet (its cameras are not placed, its panels not set up): its
// first picture waits for its first frame.

#include "platform/core/World.h"

namespace client {

class FirstFrame {
public:
    // Asked once after each frame the game runs.
    bool mayDraw() {
        const bool replaced = !marker_.isNull() && !marker_.tryGet();
        marker_ = engine::world().sceneMarker();
        return !replaced;
    }

private:
    engine::Ref<engine::SceneObject> marker_;  // gone once the scene it stood in is replaced
};

}  // namespace client
