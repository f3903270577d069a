#include "GameTypes.h"

#include "platform/core/Engine.h"

void registerLevelTypes() {
    engine::Registry& r = engine::registry();
    (void)r;
}
