#include "client/Driver.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "client/Game.h"
#include "client/Paths.h"
#include "client/Script.h"
#include "client/Values.h"
#include "platform/app/App.h"
#include "platform/prefs/PrefStore.h"

#ifndef SCHOOLBUS_ASSETS_DIR
#define SCHOOLBUS_ASSETS_DIR "assets"
#endif

namespace client {

namespace {

struct Options {
    bool help = false;
    bool headless = false;
    bool autopilot = false;
    std::optional<std::string> dataDir;
    double dt = 1.0 / 60;
    std::optional<std::string> script;
    std::string scene = "Splash";  // the opening scene
    std::optional<double> maxSeconds;
    std::string assets = SCHOOLBUS_ASSETS_DIR;
};

struct BadOption : std::runtime_error {
    using std::runtime_error::runtime_error;
};

double seconds(std::string_view option, std::string_view value, bool zeroAllowed) {
    double s = 0;
    try {
        s = parseSeconds(value);
    } catch (const BadScript&) {
        throw BadOption(std::string(option) + " takes seconds, not '" + std::string(value) + "'");
    }
    if (!(zeroAllowed ? s >= 0 : s > 0))
        throw BadOption(std::string(option) + " takes a number of seconds above " +
                        (zeroAllowed ? "or at " : "") + "0, not '" + std::string(value) + "'");
    return s;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> inlineValue;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw BadOption(std::string(arg) + " needs a value");
            return argv[++i];
        };
        auto flag = [&] {
            if (inlineValue) throw BadOption(std::string(arg) + " takes no value");
        };
        if (arg == "--help" || arg == "-h") {
            flag();
            o.help = true;
        } else if (arg == "--headless") {
            flag();
            o.headless = true;
        } else if (arg == "--autopilot") {
            flag();
            o.autopilot = true;
        } else if (arg == "--data-dir") {
            o.dataDir = value();
        } else if (arg == "--dt") {
            o.dt = seconds(arg, value(), false);
            if (o.dt > engine::World::kMaxRealDelta)
                throw BadOption("--dt is at most " + formatNumber(engine::World::kMaxRealDelta) +
                                " s, the longest frame the game takes");
        } else if (arg == "--script") {
            o.script = value();
        } else if (arg == "--scene") {
            o.scene = value();
        } else if (arg == "--max-seconds") {
            o.maxSeconds = seconds(arg, value(), true);
        } else if (arg == "--assets") {
            o.assets = value();
        } else {
            throw BadOption("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    return o;
}

void printHelp(std::ostream& out) {
    out << "usage: schoolbus [options]\n"
           "\n"
           "The school bus game. Without --headless it opens the window (headless until the "
           "desktop\n"
           "client exists).\n"
           "\n"
           "options:\n"
           "  --headless          no window or sound device; fixed frame time\n"
           "  --data-dir DIR      where the player's preferences live (default: "
        << engine::defaultDataDir().string()
        << ")\n"
           "  --dt SECONDS        real time per frame (default 1/60, at most 0.1)\n"
           "  --script FILE       play the script in FILE ('-' for standard input), then exit\n"
           "  --scene NAME        start in scene NAME (default Splash)\n"
           "  --max-seconds S     without a script: stop after S seconds of real time\n"
           "  --assets DIR        the game's assets folder (default: "
        << SCHOOLBUS_ASSETS_DIR
        << ")\n"
           "  --autopilot         let the built-in driver play (not available yet)\n"
           "  --help              this text\n"
           "\n"
           "script commands (one a line; a line starting with # is a comment):\n";
    ScriptRunner::printCommands(out);
    out << "\n"
           "PATH: object names from a scene root, slash-separated (A/B/C); 'bus' is the player's "
           "bus;\n"
           "OBJECT:TYPE.FIELD is the object a reference field holds, OBJECT:TYPE.FIELD[i] an "
           "element\n"
           "of an array field; *TYPE is the first object at or below the path so far carrying a "
           "TYPE.\n"
           "\n"
           "exit status: 0 at the end, 1 at a failed check, 2 for a bad line or bad options.\n";
}

// Without a script the game plays on its own until the time is up or it quits.
int playFreely(Game& game, std::optional<double> maxSeconds) {
    const long limit = maxSeconds ? game.framesFor(*maxSeconds) : -1;
    for (long i = 0; limit < 0 || i < limit; ++i) {
        if (engine::app().quitRequested()) break;
        game.frame();
    }
    return kExitOk;
}

}  // namespace

int runDriver(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const BadOption& e) {
        std::cerr << "schoolbus: " << e.what() << " (try --help)\n";
        return kExitBadLine;
    }
    if (options.help) {
        printHelp(std::cout);
        return kExitOk;
    }
    if (!options.headless)
        std::cerr << "schoolbus: there is no desktop client yet; running headless\n";
    if (options.autopilot)
        std::cerr << "schoolbus: --autopilot: not available yet; playing without it\n";

    std::ifstream file;
    std::istream* script = nullptr;
    if (options.script) {
        if (*options.script == "-") {
            script = &std::cin;
        } else {
            file.open(*options.script);
            if (!file) {
                std::cerr << "schoolbus: cannot read the script " << *options.script << '\n';
                return kExitBadLine;
            }
            script = &file;
        }
    }

    Game game({options.assets,
               options.dataDir ? std::filesystem::path(*options.dataDir) : engine::defaultDataDir(),
               options.dt});
    if (!game.start(options.scene)) {
        std::cerr << "schoolbus: cannot start in scene '" << options.scene
                  << "' (the log above says why)\n";
        return kExitBadLine;
    }
    if (!script) return playFreely(game, options.maxSeconds);
    return ScriptRunner(game, std::cout, std::cerr).run(*script);
}

}  // namespace client
