/*
 * Puts the four ad components into the engine's registry, each under the name of its own class.
 */
#include "GameTypes.h"
#include "ads/AdManager.h"
#include "ads/Promos.h"
#include "ads/SuccessBanner.h"
#include "ads/WatchVideo.h"
#include "platform/core/Engine.h"

void registerAdsTypes() {
    engine::Registry& r = engine::registry();
    r.add<AdManager>("AdManager");
    r.add<WatchVideo>("WatchVideo");
    r.add<Promos>("Promos");
    r.add<SuccessBanner>("SuccessBanner");
}
