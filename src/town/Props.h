#pragma once
// The district's pavement furniture as the bus meets it: a lamp, tree, bench or bin that the
// bus's body runs into falls away from it onto the pavement and stands up again a while later.
// Only the pieces' shapes move (their renderers turn about the foot of the piece); no object of
// the scene moves, so nothing that plays (zones, traffic, the whole-scene hash) sees them fall.
// The pieces are kept by the ground under them, so that each frame looks only at those near
// the bus.

#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/MeshRenderer.h"

class Props : public engine::Component {
public:
    float downTime = 20;    // seconds a knocked piece lies before it stands up again
    float fallTime = 0.6f;  // seconds it takes to fall, and to stand up
    float hitSpeed = 1;     // m/s the bus must go to knock a piece over

    // The ground the pieces stand on: from `southWest`, cells of `cell` metres, so many each way.
    void setGround(engine::Vec3 southWest, float cell, int across, int deep);
    // A piece of `shapes` (unturned) standing at `foot` (world), `radius` metres round.
    void add(std::vector<engine::Ref<engine::MeshRenderer>> shapes, engine::Vec3 foot,
             float radius);
    // Pieces lying down or on their way down or up now.
    int knocked() const;

    void update() override;

    static void reflect(engine::TypeBuilder<Props>& t);

private:
    struct Piece {
        std::vector<engine::Ref<engine::MeshRenderer>> shapes;
        std::vector<engine::Vec3> rest;  // the shapes' offsets standing
        engine::Vec3 foot, local;        // in the world; in the shapes' object
        float radius = 0.3f;
        float angle = 0;   // degrees over, 0 standing, 90 lying
        float down = -1;   // seconds lying; < 0: standing or falling
        bool falling = false;
        engine::Vec3 away;  // the way it falls, along a world axis
    };
    int cellOf(engine::Vec3 p) const;  // -1 off the ground
    void pose(Piece& p) const;

    std::vector<Piece> pieces_;
    std::vector<std::vector<int>> cells_;
    std::vector<int> moving_;  // pieces not standing
    engine::Vec3 southWest_;
    float cell_ = 74;
    int across_ = 0, deep_ = 0;
};
