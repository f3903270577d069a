#include "client/driver/Driver.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/autopilot/Autopilot.h"
#include "client/content/ContentCheck.h"
#include "client/desktop/Desktop.h"
#include "client/driver/Explorer.h"
#include "client/driver/Game.h"
#include "client/driver/Paths.h"
#include "client/driver/ReplayCommand.h"
#include "client/driver/Script.h"
#include "client/driver/Values.h"
#include "platform/ads/HouseAds.h"
#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"

#ifndef SCHOOLBUS_ASSETS_DIR
#define SCHOOLBUS_ASSETS_DIR "assets"
#endif

namespace client {

namespace {

// The assets when --assets names none: an installed game's, in share/schoolbus/assets beside its
// bin/ folder (cmake --install, the .deb), else the source tree's that the game was built from.
std::string defaultAssets() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed =
            exe.parent_path().parent_path() / "share" / "schoolbus" / "assets";
        if (std::filesystem::is_directory(installed / "scenes", ec)) return installed.string();
    }
    return SCHOOLBUS_ASSETS_DIR;
}

struct Options {
    bool help = false;
    bool checkContent = false;
    bool headless = false;
    bool autopilot = false;
    std::optional<std::uint64_t> explore;  // the explorer's seed
    std::optional<double> exploreSeconds;  // given; else 600 s
    std::optional<std::string> dataDir;
    double dt = 1.0 / 60;
    std::optional<std::string> script;
    std::optional<std::string> replay;  // a replay file to play
    std::string scene = "Splash";  // the opening scene
    std::optional<double> maxSeconds;
    std::string assets = defaultAssets();
    std::vector<std::string> adFills;  // each --ad-fill, in order
    DesktopOptions desktop;
};

struct BadOption : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What is wrong with an option's value, said after the option's name.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The runs an option belongs to. A window option draws or measures frames, which a headless run
// never has; a headless one runs without the window. The two cannot go together.
enum class Mode { Any, Headless, Window };

// One command-line option. The table of them drives parsing, the refusals and --help.
struct Option {
    std::string_view name;
    std::string_view argument;  // its value in --help; none: a flag, which takes no value
    Mode mode;
    void (*set)(Options&, std::string_view value);  // throws BadValue
    std::string_view help;  // lines joined by '\n'; "{}" stands for shownDefault()
    std::string (*shownDefault)() = nullptr;  // a default known only at run time
    std::string_view alias = {};              // a second name, not shown in --help
};

double seconds(std::string_view value, bool zeroAllowed) {
    double s = 0;
    try {
        s = parseSeconds(value);
    } catch (const BadScript&) {
        throw BadValue("takes seconds, not '" + std::string(value) + "'");
    }
    if (!(zeroAllowed ? s >= 0 : s > 0))
        throw BadValue(std::string("takes a number of seconds above ") +
                       (zeroAllowed ? "or at " : "") + "0, not '" + std::string(value) + "'");
    return s;
}

std::optional<long> positive(std::string_view text) {
    long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1) return std::nullopt;
    return n;
}

void setExplore(Options& o, std::string_view value) {
    // Digits only: a sign would wrap round to a seed nobody wrote.
    std::uint64_t seed = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        throw BadValue("takes a seed, a whole number from 0 to 18446744073709551615, not '" +
                       std::string(value) + "'");
    o.explore = seed;
}

void setDt(Options& o, std::string_view value) {
    o.dt = seconds(value, false);
    if (o.dt > engine::World::kMaxRealDelta)
        throw BadValue("is at most " + formatNumber(engine::World::kMaxRealDelta) +
                       " s, the longest frame the game takes");
}

void setWindowSize(Options& o, std::string_view value) {
    const auto x = value.find('x');
    const auto w = x == std::string_view::npos ? std::nullopt : positive(value.substr(0, x));
    const auto h = x == std::string_view::npos ? std::nullopt : positive(value.substr(x + 1));
    if (!w || !h || *w < 320 || *h < 240 || *w > 8192 || *h > 8192)
        throw BadValue("takes WIDTHxHEIGHT from 320x240 to 8192x8192, not '" + std::string(value) +
                       "'");
    o.desktop.width = static_cast<int>(*w);
    o.desktop.height = static_cast<int>(*h);
}

void setFrames(Options& o, std::string_view value) {
    const auto n = positive(value);
    if (!n) throw BadValue("takes a number of frames above 0, not '" + std::string(value) + "'");
    o.desktop.frames = *n;
}

// In the order --help lists them.
const Option kOptions[] = {
    {"--headless", "", Mode::Headless, [](Options& o, std::string_view) { o.headless = true; },
     "no window or sound device; fixed frame time"},
    {"--data-dir", "DIR", Mode::Any, [](Options& o, std::string_view v) { o.dataDir = v; },
     "where the player's preferences live (default: {};\n"
     "$XDG_DATA_HOME/schoolbus, else $HOME/.local/share/schoolbus, else\n"
     "./schoolbus-data)",
     [] { return engine::defaultDataDir().string(); }},
    {"--dt", "SECONDS", Mode::Any, setDt, "real time per frame (default 1/60, at most 0.1)"},
    {"--script", "FILE", Mode::Any, [](Options& o, std::string_view v) { o.script = v; },
     "play the script in FILE ('-' for standard input), then exit"},
    {"--replay", "FILE", Mode::Any, [](Options& o, std::string_view v) { o.replay = v; },
     "play the recorded run in FILE: headless, print how it ended (status 1\n"
     "unless as recorded); in the window, watch it"},
    {"--scene", "NAME", Mode::Any, [](Options& o, std::string_view v) { o.scene = v; },
     "start in scene NAME (default Splash)"},
    {"--max-seconds", "S", Mode::Any,
     [](Options& o, std::string_view v) { o.maxSeconds = seconds(v, true); },
     "without a script: stop after S seconds of real time (headless:\n"
     "frames x --dt; in the window: the clock's)"},
    {"--assets", "DIR", Mode::Any, [](Options& o, std::string_view v) { o.assets = v; },
     "the game's assets folder (default: an installed game's share/schoolbus/\n"
     "assets, else " SCHOOLBUS_ASSETS_DIR ")"},
    {"--check-content", "", Mode::Any, [](Options& o, std::string_view) { o.checkContent = true; },
     "check every scene of the assets folder, then exit (status 1 at a\n"
     "problem)"},
    {"--autopilot", "", Mode::Any, [](Options& o, std::string_view) { o.autopilot = true; },
     "let the built-in player play the game through to its end"},
    {"--explore", "SEED", Mode::Any, setExplore,
     "headless: press and drive at random from the splash, seeded;\n"
     "status 1 with a replay script at a dead end or a fault"},
    {"--explore-seconds", "S", Mode::Any,
     [](Options& o, std::string_view v) { o.exploreSeconds = seconds(v, false); },
     "how long the explorer plays, real seconds (default 600)"},
    {"--ad-fill", "FILLS", Mode::Any,
     [](Options& o, std::string_view v) { o.adFills.emplace_back(v); },
     "when ads arrive: always, never, after:SECONDS or after:FRAMESf,\n"
     "for all ads or per kind (banner=..,interstitial=..,video=..,\n"
     "cached=..), and the cap on full-screen ads: first:SECONDS (none\n"
     "before), cap:SECONDS (one at most in each); comma-separated,\n"
     "over $SCHOOLBUS_AD_FILL; a fill for all lifts the cap (default:\n"
     "always,first:60,cap:120 in the window, never with --headless)"},
    {"--window-size", "WxH", Mode::Window, setWindowSize,
     "the window's size at start (default 1280x720)"},
    {"--frames", "N", Mode::Window, setFrames,
     "draw N frames at the fixed frame time (after the script, if any),\n"
     "then exit"},
    {"--screenshot", "FILE", Mode::Window,
     [](Options& o, std::string_view v) { o.desktop.screenshot = std::filesystem::path(v); },
     "write the last of those frames to FILE as PNG (default 1 frame)"},
    {"--frame-stats", "FILE", Mode::Window,
     [](Options& o, std::string_view v) { o.desktop.frameStats = std::filesystem::path(v); },
     "write frame times, time to the first frame and peak memory as JSON"},
    {"--help", "", Mode::Any, [](Options& o, std::string_view) { o.help = true; }, "this text",
     nullptr, "-h"},
};

const Option* findOption(std::string_view name) {
    for (const Option& option : kOptions)
        if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
    return nullptr;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    const Option* firstWindow = nullptr;    // the first window option given
    const Option* firstHeadless = nullptr;  // the first headless one
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> inlineValue;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const Option* option = findOption(arg);
        if (!option) throw BadOption("unknown option '" + std::string(argv[i]) + "'");
        std::string_view value;
        if (option->argument.empty()) {
            if (inlineValue) throw BadOption(std::string(arg) + " takes no value");
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            throw BadOption(std::string(arg) + " needs a value");
        }
        try {
            option->set(o, value);
        } catch (const BadValue& e) {
            throw BadOption(std::string(option->name) + " " + e.what());
        }
        if (option->mode == Mode::Window && !firstWindow) firstWindow = option;
        if (option->mode == Mode::Headless && !firstHeadless) firstHeadless = option;
    }
    // A headless run draws nothing, so a picture or a count of drawn frames would never come.
    if (firstWindow && firstHeadless)
        throw BadOption(std::string(firstWindow->name) + " is for the window: it cannot go with " +
                        std::string(firstHeadless->name));
    // Frame counts past what the frame loops hold would wrap (1e20 s is no time at all).
    auto fits = [&](std::string_view option, double s) {
        if (s / o.dt > static_cast<double>(ScriptRunner::kMaxFrames))
            throw BadOption(std::string(option) + " " + formatNumber(s) + " is more than a run " +
                            "holds (at most " + std::to_string(ScriptRunner::kMaxFrames) +
                            " frames of --dt)");
    };
    if (o.maxSeconds) fits("--max-seconds", *o.maxSeconds);
    // The explorer's time only when it is given or played: a short --dt alone is no fault of it.
    if (o.exploreSeconds || o.explore) fits("--explore-seconds", o.exploreSeconds.value_or(600));
    // Headless runs are tests and scripts about the levels, which should meet no ads: nothing
    // fills there unless a fill is asked for. The window keeps the fills and the pacing a player
    // meets.
    const char* environment = std::getenv("SCHOOLBUS_AD_FILL");
    if (!(environment && *environment)) {
        if (o.headless)
            engine::houseAdSettings() = engine::noAdFills();
        else
            engine::houseAdSettings().cap = engine::kPlayerAdCap;
    }
    for (const std::string& fill : o.adFills)
        if (auto problem = engine::applyAdFill(engine::houseAdSettings(), fill))
            throw BadOption("--ad-fill: " + *problem);
    return o;
}

// An option's lines of --help: its name and value, then its text from column 22.
void printOption(std::ostream& out, const Option& option) {
    constexpr std::size_t kTextColumn = 22;
    std::string head = "  " + std::string(option.name);
    if (!option.argument.empty()) head += " " + std::string(option.argument);
    head.resize(std::max(head.size() + 1, kTextColumn), ' ');
    out << head;
    std::string text(option.help);
    if (auto at = text.find("{}"); option.shownDefault && at != std::string::npos)
        text.replace(at, 2, option.shownDefault());
    for (char c : text) {
        out << c;
        if (c == '\n') out << std::string(kTextColumn, ' ');
    }
    out << '\n';
}

void printHelp(std::ostream& out) {
    out << "usage: schoolbus [options]\n"
           "\n"
           "The school bus game. Without --headless it opens the window.\n"
           "\n"
           "options:\n";
    for (const Option& option : kOptions) printOption(out, option);
    out << "\n"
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

std::vector<std::string_view> optionNames() {
    std::vector<std::string_view> names;
    for (const Option& option : kOptions) names.push_back(option.name);
    return names;
}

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
        if (!replay) return kExitBadLine;
        options.dt = replay->dt;  // a run plays at the frame time it was made at
    }
    Game game({options.assets,
               options.dataDir ? std::filesystem::path(*options.dataDir) : engine::defaultDataDir(),
               options.dt});
    if (!game.start(options.scene)) {
        std::cerr << "schoolbus: cannot start in scene '" << options.scene
                  << "' (the log above says why)\n";
        return kExitBadLine;
    }
    engine::log().info("assets: " + options.assets);
    if (replay && options.headless) return playReplayHeadless(game, std::move(*replay), std::cout);
    if (replay && !game.playReplay(std::move(*replay))) return kExitCheckFailed;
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
