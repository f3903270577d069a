/*
 * Keeps the process's one set of ad networks, created empty on the first call, and words banner
 * requests for the history.
 */
#include "platform/ads/AdNetworks.h"

namespace engine {

AdNetworks& adNetworks() {
    static AdNetworks networks;
    return networks;
}

std::string describeSize(const BannerRequest& r) {
    if (r.size == BannerSize::SmartBanner) return "smart";
    return std::to_string(r.width) + "x" + std::to_string(r.height);
}

std::string describePosition(AdPosition p) {
    switch (p) {
        case AdPosition::Top:
            return "top";
        case AdPosition::Bottom:
            return "bottom";
        case AdPosition::BottomLeft:
            return "bottom-left";
    }
    // Reached only by a value outside the enumeration, since the cases above cover every named
    // position.
    return "?";
}

}  // namespace engine
