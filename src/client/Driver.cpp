/*
 * Turns the command line into one run of the game and its exit status. Parsing also sets the
 * shared house-ad settings, which is why it comes before the game is built. Help and the content
 * check return early; otherwise the game is started in its opening scene and handed to the
 * explorer, the window, a script or free play, in that order of precedence. The last three share a
 * final step that lets the autopilot, if attached, report and turn a clean status into a failure.
 */
#include "client/Driver.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/Autopilot.h"
#include "client/ContentCheck.h"
#include "client/Desktop.h"
#include "client/Explorer.h"
#include "client/Game.h"
#include "client/Paths.h"
#include "client/Script.h"
#include "client/Values.h"
#include "platform/ads/HouseAds.h"
#include "platform/app/App.h"
#include "platform/prefs/PrefStore.h"

#ifndef SCHOOLBUS_ASSETS_DIR
// Used when the build defines no folder; being relative, it depends on the working directory.
#define SCHOOLBUS_ASSETS_DIR "assets"
#endif

namespace client {

namespace {

struct Options {
    bool help = false;
    bool checkContent = false;
    bool headless = false;
    bool autopilot = false;
    // Unset means no explorer, which keeps 0 usable as a seed.
    std::optional<std::uint64_t> explore;  // the explorer's seed
    double exploreSeconds = 600;
    std::optional<std::string> dataDir;
    double dt = 1.0 / 60;
    std::optional<std::string> script;
    std::string scene = "Splash";  // the opening scene
    std::optional<double> maxSeconds;
    std::string assets = SCHOOLBUS_ASSETS_DIR;
    std::vector<std::string> adFills;  // each --ad-fill, in order
    DesktopOptions desktop;
};

// Thrown from anywhere in the parsing and caught once in runDriver, which prints the message and
// returns kExitBadLine.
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
    // Written as a negated comparison so that a NaN, for which every comparison is false, would be
    // refused as well.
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
        // Splits at the first '=' only, so "--ad-fill=video=never" gives the option --ad-fill and
        // the value "video=never".
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // Moves i past a value given as its own argument, so an option may call it only once. The
        // next argument is taken whatever it looks like, even if it starts with "--".
        auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw BadOption(std::string(arg) + " needs a value");
            return argv[++i];
        };
        // Refuses a value on an option that takes none, such as "--headless=yes", instead of
        // ignoring it.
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
        } else if (arg == "--explore") {
            const std::string text(value());
            try {
                std::size_t used = 0;
                o.explore = std::stoull(text, &used);
                // stoull stops at the first character that is no digit, so "12abc" would pass as
                // 12 without this check. Empty text and numbers out of range throw by themselves
                // and end in the same message.
                if (used != text.size()) throw std::invalid_argument(text);
            } catch (const std::exception&) {
                throw BadOption("--explore takes a seed, a whole number, not '" + text + "'");
            }
        } else if (arg == "--explore-seconds") {
            o.exploreSeconds = seconds(arg, value(), false);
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
        } else if (arg == "--check-content") {
            flag();
            o.checkContent = true;
        } else if (arg == "--ad-fill") {
            o.adFills.emplace_back(value());
        } else if (isDesktopOption(arg)) {
            if (auto problem = setDesktopOption(o.desktop, arg, value())) throw BadOption(*problem);
        } else {
            throw BadOption("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    // Headless runs are tests and scripts about the levels, which should meet no ads: nothing
    // fills there unless a fill is asked for. The window keeps the fills a player meets.
    const char* environment = std::getenv("SCHOOLBUS_AD_FILL");
    // Done after the loop, so --headless and --ad-fill may come in either order. An empty
    // environment variable counts as unset.
    if (o.headless && !(environment && *environment))
        engine::houseAdSettings() = engine::noAdFills();
    // Applied in order on top of the base chosen above, so a later fill overrides an earlier one
    // for the same kind.
    for (const std::string& fill : o.adFills)
        if (auto problem = engine::applyAdFill(engine::houseAdSettings(), fill))
            throw BadOption("--ad-fill: " + *problem);
    return o;
}

// The defaults for the frame time, the scene and the explorer's time are written out in the text,
// so a change to them in Options has to be repeated here.
void printHelp(std::ostream& out) {
    out << "usage: schoolbus [options]\n"
           "\n"
           "The school bus game. Without --headless it opens the window.\n"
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
           "  --check-content     check every scene of the assets folder, then exit (status 1 at a\n"
           "                      problem)\n"
           "  --autopilot         let the built-in player play the game through to its end\n"
           "  --explore SEED      headless: press and drive at random from the splash, seeded;\n"
           "                      status 1 with a replay script at a dead end or a fault\n"
           "  --explore-seconds S how long the explorer plays, real seconds (default 600)\n"
           "  --ad-fill FILLS     when ads arrive: always, never, after:SECONDS or after:FRAMESf,\n"
           "                      for all ads or per kind (banner=..,interstitial=..,video=..,\n"
           "                      cached=..), comma-separated, over $SCHOOLBUS_AD_FILL (default:\n"
           "                      always in the window, never with --headless)\n";
    printDesktopOptions(out);
    out << "  --help              this text\n"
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

// Without a script the game plays on its own until the time is up or it quits, or until the
// autopilot has stopped playing.
int playFreely(Game& game, std::optional<double> maxSeconds) {
    // The time limit becomes a count of frames, so this run does not watch the clock; -1 means no
    // limit.
    const long limit = maxSeconds ? game.framesFor(*maxSeconds) : -1;
    const Autopilot* pilot = Autopilot::of(game.world());
    for (long i = 0; limit < 0 || i < limit; ++i) {
        if (engine::app().quitRequested()) break;
        if (pilot && pilot->outcome() != Autopilot::Outcome::Playing) break;
        game.frame();
    }
    return kExitOk;
}

// The autopilot's last word on the run: its summary (on standard error after a script, whose
// output is its commands'), and a failure when it did not win (its report is in the log).
int autopilotStatus(Game& game, int status, bool afterScript) {
    const Autopilot* pilot = Autopilot::of(game.world());
    // A pilot still playing with no game time behind it never got to play, so there is nothing to
    // report.
    if (!pilot || (pilot->gameSeconds() <= 0 && pilot->outcome() == Autopilot::Outcome::Playing))
        return status;
    (afterScript ? std::cerr : std::cout) << pilot->summary() << std::endl;
    const bool failed = pilot->outcome() == Autopilot::Outcome::Failed ||
                        pilot->outcome() == Autopilot::Outcome::Stuck;
    // An earlier failure keeps its own status. A pilot still playing when the time ran out is not
    // counted as failed.
    return status == kExitOk && failed ? kExitCheckFailed : status;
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
    if (options.checkContent) return runContentCheck(options.assets, std::cout);
    // Declared out here because script may point to it and is read until the end of the run.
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

    // The explorer meets ads and closes them; a fill on the command line replaces its own.
    std::string exploreFill = Explorer::kAdFill;
    // Parsing has already applied the fills given by option, so only the explorer's own fill needs
    // applying here. In the other case the list is rebuilt just to be handed on: "video=never" and
    // then "always" become "video=never,always".
    if (options.explore && options.adFills.empty()) {
        engine::applyAdFill(engine::houseAdSettings(), exploreFill);
    } else if (options.explore) {
        exploreFill.clear();  // the fills in order, as one list in which later items win
        for (const std::string& fill : options.adFills)
            exploreFill += (exploreFill.empty() ? "" : ",") + fill;
    }
    Game game({options.assets,
               options.dataDir ? std::filesystem::path(*options.dataDir) : engine::defaultDataDir(),
               options.dt});
    if (!game.start(options.scene)) {
        std::cerr << "schoolbus: cannot start in scene '" << options.scene
                  << "' (the log above says why)\n";
        return kExitBadLine;
    }
    if (options.autopilot) Autopilot::attach(game.world());
    // Runs without a window whether or not --headless was given, and before any script would be
    // played.
    if (options.explore)
        return Explorer(game, *options.explore, exploreFill).run(options.exploreSeconds, std::cout);
    if (!options.headless) {
        // The parser fills just the window's own options; the ones shared with other modes are
        // copied in here.
        options.desktop.assetsDir = options.assets;
        options.desktop.script = script;
        options.desktop.maxSeconds = options.maxSeconds;
        return autopilotStatus(game, runDesktop(game, options.desktop), script != nullptr);
    }
    if (!script) return autopilotStatus(game, playFreely(game, options.maxSeconds), false);
    // The time limit is not passed on: a script runs to its own end.
    return autopilotStatus(game, ScriptRunner(game, std::cout, std::cerr).run(*script), true);
}

}  // namespace client
