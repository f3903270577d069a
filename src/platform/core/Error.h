#pragma once
// The two faults a component can meet at run time. The engine catches them around every hook,
// sequence step and scheduled call, logs one line with the context, and the game runs on.

#include <stdexcept>
#include <string>

namespace engine {

struct MissingReference : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct IndexOutOfRange : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace engine
