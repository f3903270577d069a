#pragma once
// The on-screen driving controls canvas. Its buttons call the operations below with 1 when
// pressed and 0 when released (the desktop client's pointer and touch do the same), and each
// writes its axis of engine::input(). Vehicles take driving input only while some driving
// controls are active: the game hides the canvas to take the bus out of the player's hands.

#include "platform/core/Engine.h"

namespace engine {

class DrivingControls : public Component {
public:
    void SteerLeft(int pressed);
    void SteerRight(int pressed);
    void Accelerate(int pressed);
    void Brake(int pressed);
    void Horn(int pressed);

    // Whether any driving controls are active now.
    static bool shown();

    void activated() override;
    void deactivated() override;  // lets go of every held button

    static void reflect(TypeBuilder<DrivingControls>& t) {
        t.op("SteerLeft", &DrivingControls::SteerLeft)
            .op("SteerRight", &DrivingControls::SteerRight)
            .op("Accelerate", &DrivingControls::Accelerate)
            .op("Brake", &DrivingControls::Brake)
            .op("Horn", &DrivingControls::Horn);
    }

private:
    void writeSteer();

    bool left_ = false;
    bool right_ = false;
    bool throttle_ = false;
    bool brake_ = false;
    bool horn_ = false;
};

}  // namespace engine
