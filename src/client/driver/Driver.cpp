#include "client/driver/Driver.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "client/autopilot/Autopilot.h"
#include "client/content/ContentCheck.h"
#include "client/desktop/Desktop.h"
#include "client/driver/Explorer.h"
#include "client/driver/Game.h"
#include "client/driver/Options.h"
#include "client/driver/ReplayCommand.h"
#include "client/driver/Script.h"
#include "platform/ads/HouseAds.h"
#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"

namespace client {

namespace {

// Without a script the game plays on its own until the time is up or it quits, or until the
// autopilot has stopped playing.
int playFreely(Game& game, std::optional<double> maxSeconds) {
    const long limit = maxSeconds ? game.framesFor(*maxSeconds) : -1;
    const Autopilot* pilot = Autopilot::of(game.world());
    for (long i = 0; limit < 0 || i < limit; ++i) {
        if (engine::app().quitRequested()) break;
        if (pilot && pilot->outcome() != Autopilot::Outcome::Playing) break;
        game.frame();
    }
    return kExitOk;
}

// The autopilot's last word on the run: its summary and speed on standard error, which carries
// what is measured (standard output stays the same from run to run), and a failure when it did
// not win (its report is in the log).
int autopilotStatus(Game& game, int status) {
    const Autopilot* pilot = Autopilot::of(game.world());
    if (!pilot || (pilot->gameSeconds() <= 0 && pilot->outcome() == Autopilot::Outcome::Playing))
        return status;
    std::cerr << pilot->summary() << " in " << pilot->speed() << std::endl;
    const bool failed = pilot->outcome() == Autopilot::Outcome::Failed ||
                        pilot->outcome() == Autopilot::Outcome::Stuck;
    return status == kExitOk && failed ? kExitCheckFailed : status;
}

}  // namespace

int runDriver(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv, Entry::CommandLine);
    } catch (const BadOption& e) {
        std::cerr << "schoolbus: " << e.what() << " (try --help)\n";
        return kExitBadLine;
    }
    if (options.help) {
        printHelp(std::cout, Entry::CommandLine);
        return kExitOk;
    }
    if (options.checkContent) return runContentCheck(options.assets, std::cout);
    std::ifstream file;
    std::istream* script = nullptr;
    if (options.script) {
        if (*options.script == "-") {
            script = &std::cin;
        } else {
            std::error_code ec;
            if (std::filesystem::is_directory(*options.script, ec)) {
                std::cerr << "schoolbus: the script " << *options.script
                          << " is a folder, not a file\n";
                return kExitBadLine;
            }
            file.open(*options.script);
            if (!file) {
                std::cerr << "schoolbus: cannot read the script " << *options.script << '\n';
                return kExitBadLine;
            }
            script = &file;
        }
    }

    // The explorer meets ads and closes them; a fill on the command line replaces its own.
    std::string exploreFill = Explorer::kAdFill;
    if (options.explore && options.adFills.empty()) {
        engine::applyAdFill(engine::houseAdSettings(), exploreFill);
    } else if (options.explore) {
        exploreFill.clear();  // the fills in order, as one list in which later items win
        for (const std::string& fill : options.adFills)
            exploreFill += (exploreFill.empty() ? "" : ",") + fill;
    }
    std::optional<replay::Replay> replay;
    if (options.replay) {
        replay = readReplayOption(*options.replay, options.assets, std::cerr);
        if (!replay && options.headless) return kExitBadLine;
        if (replay) options.dt = replay->dt;  // a run plays at the frame time it was made at
    }
    Game game({options.assets,
               options.dataDir ? std::filesystem::path(*options.dataDir) : engine::defaultDataDir(),
               options.fixedDt()});
    if (!game.start(options.scene)) {
        std::cerr << "schoolbus: cannot start in scene '" << options.scene
                  << "' (the log above says why)\n";
        return kExitBadLine;
    }
    engine::log().info("assets: " + options.assets);
    if (replay && options.headless) return playReplayHeadless(game, std::move(*replay), std::cout);
    // In the window the show starts with the first frame; a file refused says why on screen.
    if (options.replay) game.theatre().watchFile(*options.replay);
    if (options.autopilot) Autopilot::attach(game.world());
    if (options.explore)
        return Explorer(game, *options.explore, exploreFill)
            .run(options.exploreSeconds.value_or(600), std::cout);
    if (!options.headless) {
        options.desktop.assetsDir = options.assets;
        options.desktop.script = script;
        options.desktop.maxSeconds = options.maxSeconds;
        return autopilotStatus(game, runDesktop(game, options.desktop));
    }
    if (!script) return autopilotStatus(game, playFreely(game, options.maxSeconds));
    return autopilotStatus(game, ScriptRunner(game, std::cout, std::cerr).run(*script));
}

}  // namespace client
