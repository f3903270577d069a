#pragma once
// Paper pieces that fall through a UI object's rect for a few seconds from when the object
// shows: a moment of celebration. The UI painter draws them over the rect; they are no laid-out
// element (they fall over everything on purpose, and catch no click). Where each piece is
// follows from the real time since the object showed, so that they fall alike at any frame rate
// and stand still nowhere the game's time stops.

#include <vector>

#include "platform/core/Engine.h"

namespace engine {

class Confetti : public Component {
public:
    int count = 90;          // pieces
    float fallSeconds = 4;   // how long an average piece takes from the top to the bottom
    float spreadSeconds = 2; // the last piece sets off this long after the first
    CheckedArray<Color> colours;  // each piece takes one in turn; empty: white

    struct Piece {
        float x = 0, y = 0;  // its centre, as fractions of the rect (0, 0) its top-left
        float size = 0;      // its long side, as a fraction of the rect's height
        float angle = 0;     // radians
        Color colour;
    };
    // The pieces in the rect `secondsSinceShown` of real time after the object showed; none
    // once every piece has fallen through.
    std::vector<Piece> pieces(double secondsSinceShown) const;
    // The real time since the object last showed.
    double secondsShown() const;

    void activated() override;

    static void reflect(TypeBuilder<Confetti>& t) {
        t.field("count", &Confetti::count)
            .range(0, 1000)
            .field("fallSeconds", &Confetti::fallSeconds)
            .range(0.1, 60)
            .field("spreadSeconds", &Confetti::spreadSeconds)
            .range(0, 60)
            .field("colours", &Confetti::colours);
    }

private:
    double shownAt_ = 0;  // real time
};

}  // namespace engine
