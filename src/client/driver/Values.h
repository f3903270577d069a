#pragma once
// Values as scripts write them, by the type of the field or argument they go to. JSON-like:
// numbers, true/false, strings (quoted, or the bare text), [x, y, z] vectors, [r, g, b, a]
// colours, arrays, and for references an object path (any form of Paths.h) or null. They are
// printed with engine::formatValue and compared the way they print, floats within 1e-4.

#include <string>
#include <string_view>

#include "platform/core/Engine.h"

namespace client {

// Throws BadScript when `text` is not a value of `type`, NotFound when a path in it names no
// object.
engine::Value parseValue(std::string_view text, const engine::FieldType& type);

// Throws BadScript unless every number of `v` (the parts of a vector or colour, the elements of an
// array) lies in `range`, as a scene file's must: `set` gives a field nothing a scene could not.
void checkRange(const engine::Value& v, const engine::FieldRange& range);

// Whether `actual` reads as `expected`: floats (and vector and colour parts) within kTolerance,
// references by the object they name, the rest exactly.
bool sameValue(const engine::Value& actual, const engine::Value& expected);
constexpr double kTolerance = 1e-4;

int parseInt(std::string_view word);
float parseFloat(std::string_view word);
double parseSeconds(
    std::string_view word);  // in double precision, so that frame counts come out whole
bool parseBool(std::string_view word);

// `s` without the white space at either end.
std::string_view trimmed(std::string_view s);

// A number for the driver's JSON lines, as short as it reads back exactly (a float in float
// precision); null when it is not finite, since JSON has no infinities or NaN.
std::string formatNumber(double x);
std::string formatNumber(float x);

}  // namespace client
