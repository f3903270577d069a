/*
 * Works out every falling piece from elapsed real time alone, keeping no state per piece, only the
 * moment of activation. activated() stores that moment, secondsShown() measures from it, and
 * pieces() turns a time into positions by hashing each index.
 */
#include "platform/ui/Confetti.h"

#include <cmath>
#include <cstdint>

namespace engine {

namespace {
// A fixed number in 0..1 for piece `i` and property `k`: the same pieces every time.
float unit(int i, int k) {
    // Each property of a piece needs its own k, or two of them would vary in step.
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ static_cast<std::uint32_t>(k) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}
constexpr float kTop = -0.05f, kBottom = 1.05f;  // a piece sets off above the rect, ends below
}  // namespace

void Confetti::activated() { shownAt_ = world().time().realTime; }

double Confetti::secondsShown() const { return world().time().realTime - shownAt_; }

std::vector<Confetti::Piece> Confetti::pieces(double secondsSinceShown) const {
    std::vector<Piece> out;
    for (int i = 0; i < count; ++i) {
        const double t = secondsSinceShown - unit(i, 0) * spreadSeconds;
        // Pieces still waiting are left out, so a position in the result is not the piece's index.
        if (t < 0) continue;
        // With fallSeconds at 4, a piece takes 3 to 5 seconds.
        const float fall = fallSeconds * (0.75f + 0.5f * unit(i, 1));
        const float y = kTop + static_cast<float>(t / fall) * (kBottom - kTop);
        if (y > kBottom) continue;
        const float sway = 0.02f + 0.03f * unit(i, 2), swing = 1.5f + 2.0f * unit(i, 3);
        Piece p;
        p.x = unit(i, 4) + sway * std::sin(static_cast<float>(t) * swing + 6.3f * unit(i, 5));
        p.y = y;
        p.size = 0.014f + 0.012f * unit(i, 6);
        p.angle = 6.3f * unit(i, 7) + static_cast<float>(t) * (2 + 4 * unit(i, 8));
        p.colour = colours.empty() ? Color{} : colours[i % colours.size()];
        out.push_back(p);
    }
    return out;
}

}  // namespace engine
