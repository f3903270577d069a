#pragma once
// The bus's door and its stop arm, on the bus beside its BusSound. At a stop the door's two
// leaves swing out from their hinges and the stop arm swings out from the left side, together,
// over openSeconds of game time; then they close the same way. The door is open while children
// board at a boarding zone, until that zone is gone; at a stop that exchanges the bus, the new
// bus stands with its door open until it moves off.
//
// The door alone decides when it opens and closes, and tells the bus's BusSound as it does (the
// door sound, the children's voices while they board), so that what is seen and what is heard
// cannot disagree. Only the player's bus is told of the stops.

#include "objectives/StopListener.h"
#include "platform/core/Engine.h"

class BusDoor : public engine::Component, public StopListener {
public:
    engine::Ref<engine::SceneObject> frontLeaf;  // hinged at its front edge, closing backwards
    engine::Ref<engine::SceneObject> rearLeaf;   // hinged at its rear edge, closing forwards
    engine::Ref<engine::SceneObject> stopArm;    // hinged at its front, folded back along the side
    float leafAngle = 80;                        // degrees each leaf swings out
    float armAngle = 90;                         // degrees the stop arm swings out
    float openSeconds = 0.5f;                    // game time to open, and to close
    float movingOff = 1;  // m/s: an exchanged bus closes its door once faster than this

    // What the stops tell the player's bus: children board at this zone, and the door stays open
    // until the zone is gone; a stop has exchanged the bus, and the new one opens its door.
    void childrenBoarding(engine::Ref<engine::SceneObject> stop) override;
    void busExchanged() override;

    bool isOpen() const { return open_; }      // opening or open
    float openness() const { return shown_; }  // 0 closed .. 1 wide open, as drawn

    void started() override;
    void update() override;
    void deactivated() override;  // a bus taken out of play stands closed

    static void reflect(engine::TypeBuilder<BusDoor>& t);

private:
    void open(engine::Ref<engine::SceneObject> stop);
    void close();
    void pose();

    bool open_ = false;
    engine::Ref<engine::SceneObject> stop_;  // the boarding zone it is open for, if any
    float shown_ = 0;
    engine::Quat frontMount_, rearMount_, armMount_;  // the closed poses, taken at start
};
