#pragma once
// The root of a UI tree. Canvases draw over the 3D view in order of `sortOrder`, higher on top.

#include "platform/core/Engine.h"

namespace engine {

class Canvas : public Component {
public:
    int sortOrder = 0;

    static void reflect(TypeBuilder<Canvas>& t) { t.field("sortOrder", &Canvas::sortOrder); }
};

}  // namespace engine
