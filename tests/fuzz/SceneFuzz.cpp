// libFuzzer target: a scene text through the loader's parse and resolve steps (no world built),
// as if it stood among the game's scenes: the only files read are the game's prefab files an input
// includes. Any input must end in errors or a prepared scene, never in a crash, a leak or
// undefined behaviour. Seeds: the game's scenes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "GameTypes.h"
#include "platform/content/SceneFile.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        game::registerAllTypes();  // the scene's types and fields come from the registry
        engine::log().setEcho(false);
        return true;
    }();
    (void)ready;
    engine::SceneFile scene(std::filesystem::path(SCHOOLBUS_SCENES_DIR) / "fuzz.json",
                            std::string(reinterpret_cast<const char*>(data), size));
    scene.prepare();
    return 0;
}
