/*
 * Holds the one Input that callers share, built on first use.
 */
#include "platform/input/Input.h"

namespace engine {

Input& input() {
    static Input instance;
    return instance;
}

}  // namespace engine
