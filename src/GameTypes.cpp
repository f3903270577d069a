#include "GameTypes.h"

#include "platform/core/Engine.h"

namespace game {

void registerAllTypes() {
    engine::Registry& r = engine::registry();
    (void)r;
}

}  // namespace game
