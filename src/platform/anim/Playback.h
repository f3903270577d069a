#pragma once
// What the two animation players share: how far into a clip they are, and the alpha they drive.

#include "platform/core/Engine.h"

namespace engine {

// Sets the alpha of the object's canvas group, or else of its image's colour.
void setAnimatedAlpha(SceneObject& o, float alpha);

// How far (0..1) a clip of `length` seconds is after `elapsed` seconds; a clip without length is
// at its end at once. Elapsed time adds up float frame deltas, so the end counts as reached a
// hair early (a millionth of the length): sixty frames of 1/60 s finish a one-second fade.
float clipProgress(double elapsed, float length);

}  // namespace engine
