#include "GameTypes.h"

#include "platform/core/Engine.h"

void registerPresentationTypes() {
    engine::Registry& r = engine::registry();
    (void)r;
}
