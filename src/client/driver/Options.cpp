#include "client/driver/Options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "client/driver/Paths.h"
#include "client/driver/Script.h"
#include "client/driver/Values.h"
#include "platform/ads/HouseAds.h"
#include "platform/core/World.h"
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

// What is wrong with an option's value, said after the option's name.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The runs an option belongs to. A window option draws or measures frames, which a headless run
// never has; a headless one runs without the window. The two cannot go together.
enum class Mode { Any, Headless, Window };

// Whether the browser's page takes an option in its address as well as the command line.
enum class Page { No, Yes };

// One option. The table of them drives parsing, the refusals and --help.
struct Option {
    std::string_view name;
    std::string_view argument;  // its value in --help; none: a flag, which takes no value
    Mode mode;
    Page page;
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
    if (*o.dt > engine::World::kMaxRealDelta)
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
    {"--headless", "", Mode::Headless, Page::No,
     [](Options& o, std::string_view) { o.headless = true; },
     "no window or sound device; fixed frame time"},
    {"--data-dir", "DIR", Mode::Any, Page::No,
     [](Options& o, std::string_view v) { o.dataDir = v; },
     "where the player's preferences live (default: {};\n"
     "$XDG_DATA_HOME/schoolbus, else $HOME/.local/share/schoolbus, else\n"
     "./schoolbus-data)",
     [] { return engine::defaultDataDir().string(); }},
    {"--dt", "SECONDS", Mode::Any, Page::Yes, setDt,
     "real time per frame, at most 0.1 (default 1/60; in the page, one\n"
     "frame a picture when given)"},
    {"--script", "FILE", Mode::Any, Page::No, [](Options& o, std::string_view v) { o.script = v; },
     "play the script in FILE ('-' for standard input), then exit"},
    {"--replay", "FILE", Mode::Any, Page::No, [](Options& o, std::string_view v) { o.replay = v; },
     "play the recorded run in FILE: headless, print how it ended (status 1\n"
     "unless as recorded); in the window, watch it"},
    {"--scene", "NAME", Mode::Any, Page::Yes, [](Options& o, std::string_view v) { o.scene = v; },
     "start in scene NAME (default Splash)"},
    {"--max-seconds", "S", Mode::Any, Page::No,
     [](Options& o, std::string_view v) { o.maxSeconds = seconds(v, true); },
     "without a script: stop after S seconds of real time (headless:\n"
     "frames x --dt; in the window: the clock's)"},
    {"--assets", "DIR", Mode::Any, Page::No, [](Options& o, std::string_view v) { o.assets = v; },
     "the game's assets folder (default: an installed game's share/schoolbus/\n"
     "assets, else " SCHOOLBUS_ASSETS_DIR ")"},
    {"--check-content", "", Mode::Any, Page::No,
     [](Options& o, std::string_view) { o.checkContent = true; },
     "check every scene of the assets folder, then exit (status 1 at a\n"
     "problem)"},
    {"--autopilot", "", Mode::Any, Page::No,
     [](Options& o, std::string_view) { o.autopilot = true; },
     "let the built-in player play the game through to its end"},
    {"--explore", "SEED", Mode::Any, Page::No, setExplore,
     "headless: press and drive at random from the splash, seeded;\n"
     "status 1 with a replay script at a dead end or a fault"},
    {"--explore-seconds", "S", Mode::Any, Page::No,
     [](Options& o, std::string_view v) { o.exploreSeconds = seconds(v, false); },
     "how long the explorer plays, real seconds (default 600)"},
    {"--ad-fill", "FILLS", Mode::Any, Page::Yes,
     [](Options& o, std::string_view v) { o.adFills.emplace_back(v); },
     "when ads arrive: always, never, after:SECONDS or after:FRAMESf,\n"
     "for all ads or per kind (banner=..,interstitial=..,video=..,\n"
     "cached=..), and the cap on full-screen ads: first:SECONDS (none\n"
     "before), cap:SECONDS (one at most in each); comma-separated,\n"
     "over $SCHOOLBUS_AD_FILL; a fill for all lifts the cap (default:\n"
     "always,first:60,cap:120 in the window and the page, never with\n"
     "--headless)"},
    {"--window-size", "WxH", Mode::Window, Page::No, setWindowSize,
     "the window's size at start (default 1280x720)"},
    {"--frames", "N", Mode::Window, Page::No, setFrames,
     "draw N frames at the fixed frame time (after the script, if any),\n"
     "then exit"},
    {"--screenshot", "FILE", Mode::Window, Page::No,
     [](Options& o, std::string_view v) { o.desktop.screenshot = std::filesystem::path(v); },
     "write the last of those frames to FILE as PNG (default 1 frame)"},
    {"--frame-stats", "FILE", Mode::Window, Page::No,
     [](Options& o, std::string_view v) { o.desktop.frameStats = std::filesystem::path(v); },
     "write frame times, time to the first frame and peak memory as JSON"},
    {"--help", "", Mode::Any, Page::Yes, [](Options& o, std::string_view) { o.help = true; },
     "this text", nullptr, "-h"},
};

bool takes(Entry entry, const Option& option) {
    return entry == Entry::CommandLine || option.page == Page::Yes;
}

const Option* findOption(std::string_view name) {
    for (const Option& option : kOptions)
        if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
    return nullptr;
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

}  // namespace

Options parseOptions(int argc, const char* const* argv, Entry entry) {
    Options o;
    if (entry == Entry::CommandLine) o.assets = defaultAssets();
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
        if (!takes(entry, *option))
            throw BadOption(std::string(option->name) + " is for the command line, not the page");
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
        if (s / o.fixedDt() > static_cast<double>(ScriptRunner::kMaxFrames))
            throw BadOption(std::string(option) + " " + formatNumber(s) + " is more than a run " +
                            "holds (at most " + std::to_string(ScriptRunner::kMaxFrames) +
                            " frames of --dt)");
    };
    if (o.maxSeconds) fits("--max-seconds", *o.maxSeconds);
    // The explorer's time only when it is given or played: a short --dt alone is no fault of it.
    if (o.exploreSeconds || o.explore) fits("--explore-seconds", o.exploreSeconds.value_or(600));
    // Headless runs are tests and scripts about the levels, which should meet no ads: nothing
    // fills there unless a fill is asked for. The window and the page keep the fills and the
    // pacing a player meets.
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

void printHelp(std::ostream& out, Entry entry) {
    if (entry == Entry::Page) {
        out << "The page's address takes these options as ?NAME=VALUE&NAME=VALUE (a flag as\n"
               "?NAME), and ?script=TEXT, a script run once the game has started:\n";
        for (const Option& option : kOptions)
            if (takes(entry, option)) printOption(out, option);
        return;
    }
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

std::vector<std::string_view> optionNames(Entry entry) {
    std::vector<std::string_view> names;
    for (const Option& option : kOptions)
        if (takes(entry, option)) names.push_back(option.name);
    return names;
}

}  // namespace client
