#pragma once
// The ghost of the level's best run, driven beside the player: when the level starts and the
// data folder keeps a best run of it (one this version made on these scenes), a see-through copy
// of the player's bus follows that run's track at the level's game time, and the HUD shows the
// live gap to it: "-2.4 s" ahead of the best run, "+1.3 s" behind, found from the point of the
// track nearest the bus. The ghost is shapes only: no collider or body, so no zone, car or walker
// ever meets it. Both it and the gap are tagged engine::kDisplayOnlyTag, out of the whole-scene
// hash, since a replay of this run plays without them. The setting settings::ghostOn() turns it off;
// a replay being watched (whose store is its own) has no data folder, so no ghost.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Text.h"
#include "replay/ReplayFile.h"

class GhostRace : public engine::Component {
public:
    engine::Ref<engine::Text> gapText;  // shown while the bus is near the ghost's line
    engine::Color tint{0.55f, 0.8f, 1.0f, 0.45f};  // the ghost's colour, see-through

    void started() override;
    void update() override;
    void activated() override;
    void deactivated() override;
    void destroyed() override;

    // Where the ghost is `seconds` into the level: between the track's points, the last one once
    // the track has ended.
    static replay::TrackPoint where(const std::vector<replay::TrackPoint>& track, double seconds);
    // The gap in seconds between the bus at `bus`, `seconds` into the level, and the ghost:
    // negative ahead of it. `near` is the index of the point the search starts from and is moved
    // to the nearest one found; none when the bus is off the ghost's line.
    static std::optional<double> gap(const std::vector<replay::TrackPoint>& track,
                                     engine::Vec3 bus, double seconds, std::size_t& near);
    static std::string gapLabel(double seconds);  // "-2.4 s", "+1.3 s"

    static void reflect(engine::TypeBuilder<GhostRace>& t) {
        t.field("gapText", &GhostRace::gapText).field("tint", &GhostRace::tint);
    }

private:
    void buildGhost(const engine::SceneObject& bus);

    std::vector<replay::TrackPoint> track_;
    engine::Ref<engine::SceneObject> ghost_;
    double startTime_ = 0;
    std::size_t near_ = 0;
};
