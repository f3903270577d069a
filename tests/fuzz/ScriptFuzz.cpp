// libFuzzer target: script text through the script runner, against a tiny world of a few objects
// (a text, an image, a button) and an empty scenes folder. Any input must end at a bad line, a
// failed check or the end, never in a crash or undefined behaviour; the runner's frame bound keeps
// each command short. Seeds: the end-to-end scripts and the shapes tests/fuzz/CMakeLists.txt writes.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "client/driver/Game.h"
#include "client/driver/Script.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

std::filesystem::path scratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "schoolbus-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::filesystem::create_directories(std::filesystem::path(pattern) / "assets" / "scenes");
    return pattern;
}

client::Game& stubGame() {
    static const std::filesystem::path scratch = scratchFolder();
    static client::Game game({scratch / "assets", scratch / "data"});
    static const bool built = [] {
        engine::log().setEcho(false);
        engine::World& w = game.world();
        engine::Ref<engine::SceneObject> canvas = w.createObject("Canvas");
        w.createObject("Title", canvas)->addComponent<engine::Text>();
        w.createObject("Bar", canvas)->addComponent<engine::Image>();
        w.createObject("Play", canvas)->addComponent<engine::Button>();
        return true;
    }();
    (void)built;
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    client::Game& game = stubGame();
    // Each input on its own: no keys or log lines of the inputs before, which would otherwise pile
    // up and slow every later `state` and `until-log`.
    engine::prefs().deleteAll();
    engine::log().clear();
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    client::ScriptRunner(game, out, err, 30).run(script);
    return 0;
}
