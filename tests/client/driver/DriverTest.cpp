// The schoolbus executable run as a player's script would run it: headless, on the fixture
// scenes of tests/client/assets, a fresh data folder, the script on standard input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/driver/Options.h"
#include "support/RunGame.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// What one run of the executable left behind, with its standard output also available line by
// line.
struct Outcome : testsupport::GameRun {
    // Each printing command writes one line, so the index in the result is the order of those
    // commands. The newline at the end adds no empty last entry.
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

// Gives an empty string when the file cannot be opened, so callers notice that by not finding what
// they look for.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test has its own temporary folder, but all runs within one test share it: preferences saved
// by one run are there for the next.
class Driver : public ::testing::Test {
protected:
    fs::path dataDir() const { return dir_ / "data"; }

    // Runs the binary with `args`, `input` on its standard input, and no window system whatever
    // the machine running the tests has.
    static Outcome exec(const std::vector<std::string>& args, const std::string& input) {
        return {testsupport::runGame(
            args, input, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}})};
    }

    // A script on standard input, headless, in the fixture menu.
    Outcome script(const std::string& text, std::vector<std::string> extra = {}) const {
        // The script is sent through standard input, which "-" stands for. Extra options come
        // after the fixture's own.
        std::vector<std::string> args{
            "--headless", "--assets",         std::string(SCHOOLBUS_TEST_DATA) + "/../assets",
            "--data-dir", dataDir().string(), "--scene",
            "Menu",       "--script",         "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        return exec(args, text);
    }

private:
    const testsupport::TempDir dir_{"driver"};
};

TEST_F(Driver, EveryCommandOnTheFixtureMenu) {
    const Outcome r = script(R"(# every command, in the order a player's session might use them
prefs set Coins 5
prefs set Level 2
assert-pref Coins 5
prefs clear
assert-pref Coins 0
prefs set Level 3
state
assert-scene Menu
assert-timescale 1

query Canvas/Title
assert-text Canvas/Title Grüße, Bus 7
set Canvas/Title Text.text Auf Wiedersehen
assert-text Canvas/Title Auf Wiedersehen
query Canvas/Bar
set Canvas/Bar Image.fillAmount 2
get Canvas/Bar Image.fillAmount
get Fader Animator.states

get Map MiniMap.target
assert-same Map:MiniMap.target Props/Truck
assert-same *Rigidbody Props/Truck
set Map MiniMap.target Props/Stop
assert Map MiniMap.target "Props/Stop"
until Map MiniMap.target Props/Stop 0

# clicks that are not delivered: an inactive button, a blocked one
click Canvas/Panel/Close
click Canvas/Locked/Buy
assert Fader CanvasGroup.alpha 0
assert-active Canvas/Panel/Label false
setactive Canvas/Panel true
assert-active Canvas/Panel/Label true

# the play button fades the fader in over one second
click Canvas/Play
frames 30
assert Fader CanvasGroup.alpha 0.5
until Fader CanvasGroup.alpha 1 2
call Fader Animator.Play Fade_Out
run 0.5
assert Fader CanvasGroup.alpha 0.5
call Fader Animator.Play Nowhere
assert-log Animator on 'Fader': no state 'Nowhere'

key back
drive 0.5 -0.25
brake 1
autopilot on
place Props/Truck Props/Stop
query Props/Truck
assert-exists bus false
assert-exists Props/Gone false
assert-exists Canvas/Panel true

load Street
until-scene Street 1
assert-exists Canvas false
assert-exists Music true
assert-text Sign Main Street
until-log scene 'Street' loaded 1
until-active Sign 0
until-timescale 1 0
state
)");
    // The status is checked first, with the error output shown, because any line that stops the
    // script also cuts short the output examined below.
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = r.lines();
    ASSERT_EQ(out.size(), 8u) << r.out;
    // Taken before any frame has run, hence frame 0. The preferences show that clear removed both
    // Coins and the earlier Level 2, leaving only the Level set afterwards.
    EXPECT_THAT(
        out[0],
        AllOf(StartsWith(R"({"scene":"Menu","frame":0,"gameTime":0,"realTime":0,"timeScale":1,)"
                         R"("quitRequested":false,"prefs":{"Level":3},"log":[)"),
              HasSubstr("scene 'Menu' loaded")));
    EXPECT_EQ(
        out[1],
        R"({"name":"Title","path":"Canvas/Title","activeSelf":true,"activeInHierarchy":true,)"
        R"("position":[0,0,0],"rotation":[0,0,0,1],"components":["Text"],"text":"Grüße, Bus 7"})");
    EXPECT_EQ(
        out[2],
        R"({"name":"Bar","path":"Canvas/Bar","activeSelf":true,"activeInHierarchy":true,)"
        R"("position":[0,0,0],"rotation":[0,0,0,1],"components":["Image"],"fillAmount":0.25})");
    EXPECT_EQ(out[3], "1");  // fillAmount is kept within 0..1
    EXPECT_EQ(out[4], R"(["Idle","Fade_In","Fade_Out"])");
    EXPECT_EQ(out[5], R"("Props/Truck")");
    // Queried after the place command, so these are the position and the half turn about y that
    // the truck took over from Props/Stop. In the last line, 91 frames of 1/60 s make the game
    // time of 1.51666. Its log has the 'Nowhere' message from before the scene change but not the
    // loading of Menu, which the first state had already shown.
    EXPECT_THAT(out[6], AllOf(StartsWith(R"({"name":"Truck","path":"Props/Truck",)"),
                              HasSubstr(R"("position":[10,0,-5],"rotation":[0,1,0,)"),
                              HasSubstr(R"("components":["Rigidbody"]})")));
    // 30 frames, 30 more until the fade ends, 30 for half a second, and one for the load.
    EXPECT_THAT(out[7],
                AllOf(StartsWith(R"({"scene":"Street","frame":91,"gameTime":1.51666)"),
                      HasSubstr(R"("prefs":{"Level":3})"), HasSubstr("no state 'Nowhere'"),
                      HasSubstr("scene 'Street' loaded"), Not(HasSubstr("scene 'Menu' loaded"))));
    // A click that cannot be delivered is reported and the script goes on, unlike a bad line or a
    // failed check, which would end the run with status 2 or 1.
    EXPECT_THAT(r.err, HasSubstr("line 29: click on 'Canvas/Panel/Close' ignored"));
    EXPECT_THAT(r.err, HasSubstr("line 30: click on 'Canvas/Locked/Buy' ignored"));
    EXPECT_THAT(r.err, HasSubstr("autopilot: is still playing (won no level)"));
}

// A line that cannot be carried out as written gives status 2, while a check that was understood
// but does not hold gives status 1.
TEST_F(Driver, ABadLineStopsWithStatusTwoNamingTheLineAndTheReason) {
    struct Case {
        const char* line;
        // A part of the message that belongs to this mistake alone, so that a line refused for
        // some other reason fails the test.
        const char* reason;
    };
    // Where a command ends in a number of seconds, the last word is taken for it: "until-log 5"
    // therefore lacks its text and the until without a time lacks its VALUE. A value is checked
    // before the object is looked up, so "assert Nowhere ... high" complains about 'high'. At 60
    // frames a second, 1e20 s would be 6e21 frames, and 1e39 is above the largest float of about
    // 3.4e38.
    const Case cases[] = {
        {"frobnicate", "unknown command 'frobnicate'"},
        {"frames", "missing N"},
        {"frames ten", "'ten' is not an int"},
        {"frames 3 4", "too many arguments: '4'"},
        {"frames -1", "0 or more"},
        {"run soon", "'soon' is not a number of seconds"},
        // Times whose frame count no run holds, and numbers no float holds.
        {"run 1e20", "1e20 s is more than a run holds"},
        {"run 1e999", "is not a number of seconds"},
        {"until-scene Street 1e300", "more than a run holds"},
        {"set Canvas/Bar Image.fillAmount 1e39", "beyond the range of a float"},
        {"set Canvas/Bar Image.fillAmount -1e999", "is not a float"},
        {"prefs wipe", "prefs takes clear or set"},
        {"prefs set Coins", "missing N"},
        {"load Nowhere", "no scene named 'Nowhere'"},
        {"load /tmp/Nowhere", "'/tmp/Nowhere' is not a scene name"},
        {"get Canvas/Title Text", "expected TYPE.NAME"},
        {"get Canvas/Title Nope.text", "no component type named 'Nope'"},
        {"get Canvas/Title Text.colour", "Text has no field 'colour'"},
        {"get Canvas/Nope Text.text", "'Canvas' has no child named 'Nope'"},
        {"get Canvas/Bar Text.text", "'Canvas/Bar' has no Text"},
        {"set Canvas/Bar Image.fillAmount lots", "'lots' is not a float"},
        {"set Canvas/Bar Image.fillAmount", "missing VALUE"},
        {"set Map MiniMap.target Props/Nope", "'Props' has no child named 'Nope'"},
        {"call Fader Animator.Dance", "Animator has no operation or sequence 'Dance'"},
        {"call Fader Animator.Play", "missing ARG (string)"},
        {"call Canvas Animator.Play Fade_In", "'Canvas' has no Animator"},
        {"click Canvas/Title", "'Canvas/Title' has no Button"},
        {"click Nowhere", "no scene root named 'Nowhere'"},
        {"setactive Canvas/Panel maybe", "'maybe' is not a bool"},
        {"key front", "the only key is back"},
        {"drive 2 0", "the throttle is within 0..1"},
        {"drive 0.5 -3", "the steering is within -1..1"},
        {"drive 0.5", "missing STEER"},
        {"brake 2", "brake takes 0 or 1"},
        {"autopilot sometimes", "autopilot takes on or off"},
        {"place bus Props/Stop", "no Manager in the scene"},
        {"query Props/Truck:Rigidbody.mass", "Rigidbody.mass (float) is not a reference"},
        {"query Fader:Animator.states[0]", "holds no references"},
        {"assert Fader CanvasGroup.alpha high", "'high' is not a float"},
        {"assert Nowhere CanvasGroup.alpha high", "'high' is not a float"},
        {"assert-active Canvas maybe", "'maybe' is not a bool"},
        {"assert-pref Coins many", "'many' is not an int"},
        {"assert-exists *Nope true", "no component type named 'Nope'"},
        {"until-scene Street", "missing S"},
        {"until-scene Street -1", "0 or more seconds"},
        {"until-log 5", "missing TEXT"},
        {"until Fader CanvasGroup.alpha 1", "missing VALUE"},
        {"state now", "too many arguments"},
    };
    for (const Case& c : cases) {
        // The bad line is line 3, after a comment and a good line; nothing after it runs.
        const Outcome r = script(std::string("# a bad line\nframes 1\n") + c.line + "\nstate\n");
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_THAT(r.err, AllOf(HasSubstr(std::string("line 3: bad line: ") + c.line),
                                 HasSubstr(c.reason)))
            << c.line;
        // The state command after the bad line would have printed a line, so empty output shows
        // that the script stopped there.
        EXPECT_EQ(r.out, "") << c.line;
    }
}

// In a check, an object that does not exist counts as a difference and gives status 1; for get,
// set or click the same path is a bad line with status 2.
TEST_F(Driver, AFailedCheckStopsWithStatusOneSayingWhatDiffered) {
    struct Case {
        const char* line;
        const char* differed;
    };
    // 0.2502 against 0.25 bounds the tolerance for floats: a difference of 0.0002 must already
    // count. The until lines run out their time first and then report what still differed at the
    // end.
    const Case cases[] = {
        {"assert-scene Street", "the scene is \"Menu\""},
        {"assert Canvas/Bar Image.fillAmount 0.5",
         "Image.fillAmount on 'Canvas/Bar' is 0.25, expected 0.5"},
        {"assert Canvas/Bar Image.fillAmount 0.2502", "is 0.25, expected 0.2502"},
        {"assert Map MiniMap.target null", "is \"Props/Truck\", expected null"},
        {"assert Canvas/Nope Text.text x", "'Canvas' has no child named 'Nope'"},
        {"assert-text Canvas/Title Hello",
         "'Canvas/Title' shows \"Grüße, Bus 7\", expected \"Hello\""},
        {"assert-text Canvas/Bar Hello", "'Canvas/Bar' has no Text"},
        {"assert-active Canvas/Panel/Label true",
         "'Canvas/Panel/Label' is not active in the hierarchy"},
        {"assert-active Canvas false", "'Canvas' is active"},
        {"assert-pref Coins 1", "preference \"Coins\" is 0, expected 1"},
        {"assert-log no such line", "no log line contains \"no such line\""},
        {"assert-timescale 0", "the time scale is 1"},
        {"assert-same Props/Truck Props/Stop",
         "Props/Truck is 'Props/Truck' but Props/Stop is 'Props/Stop'"},
        {"assert-same Props/Truck bus", "no Manager"},
        {"assert-exists Canvas/Gone true", "'Canvas' has no child named 'Gone'"},
        {"assert-exists Canvas false", "'Canvas' names 'Canvas'"},
        {"until-active Canvas/Panel 0.5", "still not so after 0.5 s: 'Canvas/Panel' is not active"},
        {"until-scene Street 0.1", "still not so after 0.1 s: the scene is \"Menu\""},
        {"until Fader CanvasGroup.alpha 1 0.2", "CanvasGroup.alpha on 'Fader' is 0, expected 1"},
        {"until-log never logged 0.1", "no log line contains \"never logged\""},
        {"until-timescale 0 0.1", "the time scale is 1"},
    };
    for (const Case& c : cases) {
        const Outcome r = script(std::string("frames 1\n\n") + c.line + "\nstate\n");
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_THAT(r.err, AllOf(HasSubstr(std::string("line 3: check failed: ") + c.line),
                                 HasSubstr(c.differed)))
            << c.line;
        EXPECT_EQ(r.out, "") << c.line;
    }
}

TEST_F(Driver, FramesComeFromTheFrameTimeAndUntilStopsAsSoonAsItHolds) {
    // The fade takes sixty frames; an until that holds already runs none.
    const Outcome fade =
        script("click Canvas/Play\nuntil Fader CanvasGroup.alpha 1 5\nuntil-scene Menu 5\nstate\n");
    EXPECT_EQ(fade.status, 0) << fade.err;
    EXPECT_THAT(fade.out, HasSubstr(R"("frame":60,)"));

    // At 0.05 s a frame, one second is 20 frames; frames 2 then counts frames whatever their
    // length and brings the game time to 1.1.
    const Outcome slow = script("run 1\nstate\nframes 2\nstate\n", {"--dt", "0.05"});
    EXPECT_EQ(slow.status, 0) << slow.err;
    ASSERT_EQ(slow.lines().size(), 2u) << slow.out;
    EXPECT_THAT(slow.lines()[0], HasSubstr(R"("frame":20,)"));
    EXPECT_THAT(slow.lines()[1], HasSubstr(R"("frame":22,"gameTime":1.1)"));

    // 0.07 s of 0.01 s frames is seven frames, though 0.07 / 0.01 comes out a little above 7.
    const Outcome fine = script("run 0.07\nstate\n", {"--dt", "0.01"});
    // Simply rounding the quotient up would give 8 frames here.
    EXPECT_THAT(fine.out, HasSubstr(R"("frame":7,)"));
}

TEST_F(Driver, PreferencesLiveInTheDataFolderAcrossRuns) {
    // Asserted, since the second run can only find what this one saved. The two are separate
    // processes, so the value has to pass through the file.
    ASSERT_EQ(script("prefs set Coins 40\n").status, 0);
    const Outcome again = script("assert-pref Coins 40\nstate\n");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr(R"("prefs":{"Coins":40})"));
    EXPECT_TRUE(fs::exists(dataDir() / "prefs.sqlite3"));
}

TEST_F(Driver, StateListsTheKeysTheDiskHasNotTaken) {
    // A folder with the database's name stands in its place, so opening the store on disk fails.
    // The run must still succeed, with the value kept in memory and its key listed as unsaved.
    fs::create_directories(dataDir() / "prefs.sqlite3");  // no file can be made there
    const Outcome r = script("prefs set Coins 40\nstate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(R"("prefs":{"Coins":40},"unsaved":["Coins"],"log":[)"));
}

TEST_F(Driver, ScriptsComeFromAFileOrStandardInputWithCommentsBlankLinesAndCrlf) {
    // Put beside the data folder and not in it, because that folder need not exist before the game
    // has run.
    const fs::path file = dataDir().parent_path() / "session.script";
    // Binary mode keeps the CRLF line ends as written on every platform. The stream is a temporary
    // that closes at the end of the statement, so the file is complete before the game reads it.
    std::ofstream(file, std::ios::binary)
        << "# from a file\r\n\r\n   get Canvas/Bar Image.fillAmount   \r\n"
           "  # indented comment\r\nget Map MiniMap.target\r\n";
    // The options are spelled out here because script() would add its own "--script -".
    const std::vector<std::string> common{
        "--headless", "--assets",         std::string(SCHOOLBUS_TEST_DATA) + "/../assets",
        "--data-dir", dataDir().string(), "--scene",
        "Menu"};
    std::vector<std::string> fromFile = common;
    fromFile.insert(fromFile.end(), {"--script", file.string()});
    const Outcome r = exec(fromFile, "");
    EXPECT_EQ(r.status, 0) << r.err;
    // Two lines and nothing else: the carriage returns and the spaces around the commands are not
    // taken as part of a name or a field.
    EXPECT_THAT(r.lines(), ElementsAre("0.25", "\"Props/Truck\""));

    std::vector<std::string> missing = common;
    // A script that cannot be read counts as unusable options, status 2, and not as a failed
    // check.
    missing.insert(missing.end(), {"--script", file.string() + ".missing"});
    const Outcome none = exec(missing, "");
    EXPECT_EQ(none.status, 2);
    EXPECT_THAT(none.err, HasSubstr("cannot read the script"));
}

TEST_F(Driver, OptionsThatCannotBeUsedGiveStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // A frame time has to be above 0 and at most 0.1 s. In the row with a frame of 1e-9 s, the 600
    // s were not given but are the explorer's default: 600 / 1e-9 is 6e11 frames, more than it
    // accepts.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--dt"}, "--dt needs a value"},
        {{"--dt", "fast"}, "--dt takes seconds"},
        {{"--dt", "0"}, "above 0"},
        {{"--dt", "0.5"}, "at most 0.1"},
        {{"--max-seconds", "-1"}, "above or at 0"},
        {{"--max-seconds", "1e20"}, "more than a run holds"},
        {{"--explore-seconds", "1e300"}, "more than a run holds"},
        {{"--explore", "3", "--dt", "1e-9"}, "--explore-seconds 600 is more than a run holds"},
        // A sign would wrap round to a seed of 18446744073709551615.
        {{"--explore", "-1"}, "--explore takes a seed, a whole number from 0"},
        {{"--explore", "+1"}, "--explore takes a seed"},
        // Window-only options draw nothing headless, where they would be ignored for ever.
        {{"--screenshot", "shot.png"}, "--screenshot is for the window"},
        {{"--frames", "3"}, "--frames is for the window"},
        {{"--script", fs::temp_directory_path().string()}, "is a folder, not a file"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--scene", "Nowhere", "--assets", std::string(SCHOOLBUS_TEST_DATA) + "/../assets"},
         "cannot start in scene 'Nowhere'"},
    };
    for (const Case& c : cases) {
        // Headless applies to all rows, which is what makes the window-only options an error. The
        // row's own options come last, and standard input is empty, so nothing but the options can
        // cause the failure.
        std::vector<std::string> args{"--headless", "--data-dir", dataDir().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = exec(args, "");
        EXPECT_EQ(r.status, 2) << c.reason;
        EXPECT_THAT(r.err, HasSubstr(c.reason));
    }
    // A frame of a nanosecond is a frame like any other: the explorer's time, which it would hold
    // too few of, is checked only for the explorer.
    const Outcome tiny = script("frames 2\n", {"--dt", "1e-9"});
    EXPECT_EQ(tiny.status, 0) << tiny.err;
}

TEST_F(Driver, HelpListsTheOptionsAndEveryCommand) {
    const Outcome r = exec({"--help"}, "");
    EXPECT_EQ(r.status, 0);
    // This list is kept by hand: a new command has to be added here to be checked. Each entry
    // includes the arguments as the help spells them, so a changed signature also fails.
    for (const char* word : {"--headless",
                             "--data-dir",
                             "--dt",
                             "--script",
                             "--scene",
                             "--max-seconds",
                             "--assets",
                             "--autopilot",
                             "prefs clear",
                             "load SCENE",
                             "frames N",
                             "run SECONDS",
                             "until-active PATH S",
                             "until-log TEXT S",
                             "until-scene NAME S",
                             "until-timescale X S",
                             "until PATH TYPE.FIELD VALUE S",
                             "click PATH",
                             "call PATH TYPE.OP [ARG]",
                             "key back",
                             "drive THROTTLE STEER",
                             "brake 0|1",
                             "autopilot on|off",
                             "place PATH TARGETPATH",
                             "setactive PATH true|false",
                             "get PATH TYPE.FIELD",
                             "set PATH TYPE.FIELD VALUE",
                             "query PATH",
                             "state",
                             "assert PATH TYPE.FIELD VALUE",
                             "assert-active PATH",
                             "assert-pref KEY N",
                             "assert-log TEXT",
                             "assert-scene NAME",
                             "assert-timescale X",
                             "assert-text PATH TEXT",
                             "assert-same PATH PATH",
                             "assert-exists PATH"})
        EXPECT_THAT(r.out, HasSubstr(word));
}

// The options come from one table, so --help cannot miss one; the README's table of them is
// written by hand and must list the same options.
TEST_F(Driver, EveryOptionIsInTheHelpAndInTheReadmesOptionsTable) {
    const Outcome help = exec({"--help"}, "");
    ASSERT_EQ(help.status, 0);
    // Collected in the order printed, because that order is compared with the option table's
    // below.
    std::vector<std::string> helped;
    std::istringstream helpLines(help.out);
    // Stops at the heading of the script commands, since only the part before it lists options. A
    // name runs from the two dashes to the next space: "  --dt SECONDS" gives "--dt".
    for (std::string line; std::getline(helpLines, line) && !line.starts_with("script commands");)
        if (line.starts_with("  --")) helped.push_back(line.substr(2, line.find(' ', 2) - 2));

    const std::string readme = slurp(fs::path(SCHOOLBUS_TEST_DATA) / "../../../README.md");
    // The newlines on both sides match the heading as a whole line, not a mention of it within the
    // text or a longer heading.
    const std::size_t from = readme.find("\n## Options\n");
    ASSERT_NE(from, std::string::npos) << "README.md has no Options section";
    // Cuts the section off at the next heading of the same level, so tables further down are not
    // read. The search starts one character on, or it would find this heading again; if no other
    // follows, the section runs to the end of the file.
    std::istringstream readmeLines(readme.substr(from, readme.find("\n## ", from + 1) - from));
    std::vector<std::string> documented;
    // A table row begins with a bar, a space and a backtick, so the name starts at index 3 and
    // ends at the first space or closing backtick: "| `--dt SECONDS`" gives "--dt".
    for (std::string line; std::getline(readmeLines, line);)
        if (line.starts_with("| `--"))
            documented.push_back(line.substr(3, line.find_first_of(" `", 3) - 3));

    std::vector<std::string> names;
    for (std::string_view name : client::optionNames(client::Entry::CommandLine)) names.emplace_back(name);
    // Compared before the sorting below, since the help has to keep the table's order.
    EXPECT_EQ(helped, names) << "--help, in the table's order";
    // Both lists are sorted, so the README may arrange its rows as it likes. An option listed
    // twice still makes the lists differ.
    std::sort(names.begin(), names.end());
    std::sort(documented.begin(), documented.end());
    EXPECT_EQ(documented, names) << "README.md's Options table";
}

TEST_F(Driver, WithoutAScriptTheGamePlaysForMaxSecondsAndWithoutADisplayTheWindowSaysSo) {
    const std::vector<std::string> fixture{
        "--assets",   std::string(SCHOOLBUS_TEST_DATA) + "/../assets",
        "--data-dir", dataDir().string(),
        "--scene",    "Menu"};
    std::vector<std::string> args = fixture;
    // No script is given, so the time limit is what ends the run: 0.5 s at 0.05 s a frame is ten
    // frames. Playing by itself prints nothing on standard output.
    args.insert(args.end(), {"--headless", "--max-seconds", "0.5", "--dt", "0.05"});
    const Outcome timed = exec(args, "");
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_EQ(timed.out, "");

    args = fixture;
    // Without --headless the game wants a window, and exec() has removed both display variables,
    // so opening one must fail on any machine.
    args.insert(args.end(), {"--autopilot", "--script", "-"});
    const Outcome windowless = exec(args, "assert-scene Menu\n");
    // Status 1 and not 2: the options themselves are fine, it is the display that cannot be had.
    // The message has to point to --headless as the way to run without one.
    EXPECT_EQ(windowless.status, 1) << windowless.err;
    EXPECT_THAT(windowless.err, HasSubstr("no display could be opened"));
    EXPECT_THAT(windowless.err, HasSubstr("run it with --headless"));
}

}  // namespace
