#pragma once
// On a touch screen a finger must find what it presses and an eye read what is written at arm's
// length, whatever the canvas's scale or the interface size: while the rule is on, every button is
// laid out at least kTargetPoints wide and high (grown about its pivot, its children with it), and
// every text is drawn at least kTextPoints high. Points are the screen's own units (CSS pixels in
// a page), each `pixelsPerPoint` window pixels. The client that knows the screen sets it.
//
// A part of the UI whose layout has no room for a finger's sizes yet carries PointerSized: what
// it holds keeps its own sizes (grown buttons would cover each other there).

#include "platform/core/Engine.h"

namespace engine {

struct TouchScreen {
    static constexpr float kTargetPoints = 44;
    static constexpr float kTextPoints = 14;
    static constexpr float kGapPoints = 8;  // what the layouts leave between two buttons

    bool on = false;
    float pixelsPerPoint = 1;
};

TouchScreen& touchScreen();

class PointerSized : public Component {
public:
    static void reflect(TypeBuilder<PointerSized>&) {}
};

// The least a button at or under `o` is laid out at, each way, and the least its text is drawn
// at, in window pixels: 0 unless the rule holds there.
float leastTargetPixels(const SceneObject& o);
float leastTextPixels(const SceneObject& o);

}  // namespace engine
