#pragma once
// The stars a finished level earns by its time, read from its best time, and how a level's time
// reads on screen. Each level has a par: the time a careful driver takes from the level's start
// (its opening shot included, as the best time counts it) to its end zone. Within the par the
// level earns three stars, within half as long again two, and finishing at all one, so that
// every finish is rewarded and a careful run earns them all. The stars are never stored: they
// follow the stored best time, so they cannot disagree with it.

#include <string>

namespace stars {

inline constexpr int kMost = 3;
inline constexpr double kTwoStarsFactor = 1.5;  // two stars within this many pars

struct LevelPar {
    int level;
    int parSeconds;
};
// One row a level. The autopilot's runs (48.7, 41.2, 36.4, 34.3, 58.7, 41.4, 86.2, 44.3, 91.6
// and 26.4 s) lie inside each par by about a quarter: a player who knows the way matches it.
inline constexpr LevelPar kPars[] = {
    {1, 65}, {2, 55}, {3, 50}, {4, 45},   {5, 80},
    {6, 55}, {7, 115}, {8, 60}, {9, 120}, {10, 35},
};

// The par of level 1..10 in milliseconds; 0 for any other level.
int parMs(int level);
// The stars a finish of `level` in `ms` earns: 1..kMost; 0 for no level of the game.
int forTime(int level, int ms);
// The stars of the stored best time of `level`: 0 when it was never finished, 1 when it was
// finished with no time kept.
int best(int level);
// The time under which a finish of `level` earns `count` stars (2 or 3), in milliseconds.
int limitMs(int level, int count);

// `count` of kMost stars as text: filled then hollow ("★★☆").
std::string text(int count);
// A time in milliseconds as m:ss.s, rounded to the tenth ("1:05.3").
std::string timeText(int ms);

}  // namespace stars
