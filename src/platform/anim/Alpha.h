#pragma once
// The alpha that animations drive: the object's canvas group, or else its image's colour.

#include "platform/core/Engine.h"

namespace engine {

void setAnimatedAlpha(SceneObject& o, float alpha);

}  // namespace engine
