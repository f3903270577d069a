#include "GameTypes.h"

#include "platform/core/Engine.h"

void registerObjectivesTypes() {
    engine::Registry& r = engine::registry();
    (void)r;
}
