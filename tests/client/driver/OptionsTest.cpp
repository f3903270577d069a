// The one table of options as the browser's page reads it: the options a tab can use, refused and
// explained in the command line's own words.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/driver/Options.h"
#include "platform/ads/HouseAds.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Takes args by value, so the insert changes only this copy. The inserted name fills the argv[0]
// slot, where a program's own name goes, so the caller's first string is read as an option.
client::Options parse(std::vector<const char*> args, client::Entry entry) {
    args.insert(args.begin(), "schoolbus");
    return client::parseOptions(static_cast<int>(args.size()), args.data(), entry);
}

// Gives the text of a BadOption, or "(taken)" when parsing succeeds, so an option accepted by
// mistake shows up as a readable mismatch. An exception of another type passes through and fails
// the test.
std::string refusal(std::vector<const char*> args, client::Entry entry) {
    try {
        parse(std::move(args), entry);
    } catch (const client::BadOption& e) {
        return e.what();
    }
    return "(taken)";
}

class Options : public ::testing::Test {
protected:
    // The house ad settings outlive a single test and parsing --ad-fill can change them, so they
    // go back to their defaults before the next test.
    void TearDown() override { engine::houseAdSettings() = {}; }
};

TEST_F(Options, ThePageTakesItsAddresssOptionsAsTheCommandLineWritesThem) {
    const client::Options o =
        parse({"--scene=MainMenu", "--dt=0.05", "--ad-fill=banner=never", "--ad-fill=video=always"},
              client::Entry::Page);
    EXPECT_EQ(o.scene, "MainMenu");
    EXPECT_EQ(o.dt, 0.05);
    EXPECT_THAT(o.adFills, ElementsAre("banner=never", "video=always"));
    // Fills for one kind keep the pacing a player meets, as in the window.
    EXPECT_EQ(engine::houseAdSettings().cap, engine::kPlayerAdCap);

    const client::Options measured = parse({"--help"}, client::Entry::Page);
    EXPECT_TRUE(measured.help);
    EXPECT_FALSE(measured.dt) << "without ?dt the page measures its frames";
    // With dt unset, fixedDt() still has an answer, the default, for code that needs one fixed
    // step.
    EXPECT_EQ(measured.fixedDt(), client::Options::kDefaultDt);
}

TEST_F(Options, BothEntriesRefuseAValueInTheSameWordsAndThePageRefusesTheRest) {
    struct Case {
        std::vector<const char*> args;
        const char* reason;
    };
    // Reasons are matched as substrings, so a row may give only the stable start of a message, as
    // the --ad-fill row does. The two numeric --dt rows mark the ends of the range: 0 is too small
    // and 0.5 is over the 0.1 limit.
    const Case same[] = {
        {{"--frobnicate=1"}, "unknown option '--frobnicate=1'"},
        {{"--dt"}, "--dt needs a value"},
        {{"--dt=fast"}, "--dt takes seconds, not 'fast'"},
        {{"--dt=0"}, "--dt takes a number of seconds above 0"},
        {{"--dt=0.5"}, "--dt is at most 0.1 s"},
        {{"--help=1"}, "--help takes no value"},
        {{"--ad-fill=sometimes"}, "--ad-fill: "},
    };
    for (const Case& c : same)
        for (client::Entry entry : {client::Entry::CommandLine, client::Entry::Page})
            EXPECT_THAT(refusal(c.args, entry), HasSubstr(c.reason))
                << c.args[0] << (entry == client::Entry::Page ? " in the page" : "");
    // Options that take a value are given one here, so a missing value cannot be the reason for
    // the refusal.
    for (const char* commandLineOnly :
         {"--headless", "--data-dir=d", "--assets=a", "--script=s", "--frames=3", "--autopilot"})
        EXPECT_THAT(refusal({commandLineOnly}, client::Entry::Page),
                    HasSubstr("is for the command line, not the page"))
            << commandLineOnly;
}

TEST_F(Options, ThePagesHelpListsWhatItTakes) {
    // ElementsAre checks the order as well as the names.
    EXPECT_THAT(client::optionNames(client::Entry::Page),
                ElementsAre("--dt", "--scene", "--ad-fill", "--help"));
    std::ostringstream page, commandLine;
    client::printHelp(page, client::Entry::Page);
    client::printHelp(commandLine, client::Entry::CommandLine);
    for (std::string_view name : client::optionNames(client::Entry::Page)) {
        // An option's first line reads the same in both.
        const std::string all = commandLine.str();
        // The two spaces before and the one after tie the match to a whole name in the option
        // list, so a longer name with the same beginning does not count.
        const std::size_t at = all.find("  " + std::string(name) + " ");
        // This has to stop the test, because substr below throws when at is npos.
        ASSERT_NE(at, std::string::npos) << name;
        // Cuts from the option's indent up to its newline, leaving the newline out.
        EXPECT_THAT(page.str(), HasSubstr(all.substr(at, all.find('\n', at) - at))) << name;
    }
    EXPECT_THAT(page.str(), HasSubstr("?script=TEXT"));
    // The newline and indent limit this to an entry in the list; the page's help may still mention
    // --headless in running text.
    EXPECT_THAT(page.str(), Not(HasSubstr("\n  --headless ")));
}

}  // namespace
