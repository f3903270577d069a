// Links in the browser: the page opens them in a new tab; there is no opener program to start
// or to wait for. A phone store's "market:" link opens as the store's web page, which a phone
// hands to its store.

#include <emscripten.h>

#include <string_view>

#include "platform/app/App.h"
#include "platform/core/Log.h"

namespace engine {

namespace {

// With 'noopener' the browser answers null whether or not the tab opened; only a refusal that
// throws is known here.
EM_JS(int, jsOpenInNewTab, (const char* url), {
    try {
        window.open(UTF8ToString(url), '_blank', 'noopener');
        return 1;
    } catch (e) {
        console.error(e);
        return 0;
    }
});

std::string webPageOf(const std::string& url) {
    constexpr std::string_view kStores[][2] = {
        {"market://details?", "https://play.google.com/store/apps/details?"},
        {"market://search?", "https://play.google.com/store/search?"},
    };
    for (const auto& [link, page] : kStores)
        if (url.starts_with(link)) return std::string(page) + url.substr(link.size());
    return url;
}

}  // namespace

void App::launch(const std::string& url) {
    if (!jsOpenInNewTab(webPageOf(url).c_str())) {
        log().error("the page could not open " + url);
        notify("The link could not be opened");
    }
}

}  // namespace engine
