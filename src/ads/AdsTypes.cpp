#include "GameTypes.h"

#include "platform/core/Engine.h"

void registerAdsTypes() {
    engine::Registry& r = engine::registry();
    (void)r;
}
