#include "GameTypes.h"

#include "platform/core/Engine.h"

void registerFrontendTypes() {
    engine::Registry& r = engine::registry();
    (void)r;
}
