#include "GameTypes.h"
#include "ads/AdManager.h"
#include "platform/core/Engine.h"

void registerAdsTypes() {
    engine::Registry& r = engine::registry();
    r.add<AdManager>("AdManager");
}
