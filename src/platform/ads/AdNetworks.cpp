#include "platform/ads/AdNetworks.h"

namespace engine {

AdNetworks& adNetworks() {
    static AdNetworks networks;
    return networks;
}

}  // namespace engine
