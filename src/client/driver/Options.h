#pragma once
// The game's options: one table read by the desktop and headless runs (the command line) and by
// the browser's page (its address's query, handed over as --NAME=VALUE), so that both take the
// same names, refuse a value with the same words and list the same help.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/desktop/Desktop.h"

namespace client {

// Where the options come from. The page takes only the options that make sense in a browser's
// tab (no folders, no window sizes, nothing headless).
enum class Entry { CommandLine, Page };

struct Options {
    static constexpr double kDefaultDt = 1.0 / 60;

    bool help = false;
    bool checkContent = false;
    bool headless = false;
    bool autopilot = false;
    std::optional<std::uint64_t> explore;  // the explorer's seed
    std::optional<double> exploreSeconds;  // given; else 600 s
    std::optional<std::string> dataDir;
    std::optional<double> dt;  // given; else kDefaultDt
    std::optional<std::string> script;
    std::optional<std::string> replay;  // a replay file to play
    std::string scene = "Splash";       // the opening scene
    std::optional<double> maxSeconds;
    std::string assets;                // given; else defaultAssets()
    std::vector<std::string> adFills;  // each --ad-fill, in order
    DesktopOptions desktop;

    double fixedDt() const { return dt.value_or(kDefaultDt); }
};

// What is wrong with the options, said after "schoolbus: ".
struct BadOption : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the options and sets the ads' fills from them: headless runs meet none unless asked, the
// window and the page meet them paced as a player does. Throws BadOption.
Options parseOptions(int argc, const char* const* argv, Entry entry);

// --help: the options the entry takes, then (for the command line) the script commands.
void printHelp(std::ostream& out, Entry entry);

// The long names of the options the entry takes, in the order --help lists them.
std::vector<std::string_view> optionNames(Entry entry);

}  // namespace client
