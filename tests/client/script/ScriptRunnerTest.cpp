// The script runner in the game's own process, with a component of the test's own that records
// what reaches it: the arguments of every kind an operation takes, sequences started by name, and
// the input the script holds or presses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "client/driver/Script.h"
#include "platform/input/Input.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// What the script does to this component is left in its fields, and the script reads them back
// with `get` or `assert`. That makes each test a round trip: a command goes in, and the printed
// value shows what arrived.
class ScriptRecorder : public engine::Component {
public:
    int count = 0;
    float speed = 0;
    float share = 0;  // declared from 0 to 1
    bool flag = false;
    std::string word;
    engine::Ref<engine::SceneObject> picked;
    // Shared by CountTo and Tick, so steps made by one add to those of the other.
    int steps = 0;
    int backFrames = 0;  // frames in which the back key was down
    float throttle = 0, brake = 0, steer = 0;

    // Adds instead of setting, so that a lost or repeated call changes the result.
    void Add(int n) { count += n; }
    void SetSpeed(float s) { speed = s; }
    void SetFlag(bool f) { flag = f; }
    void Say(std::string w) { word = std::move(w); }
    void Pick(engine::Ref<engine::SceneObject> o) { picked = o; }
    // Throws on purpose, to show that a fault inside an operation is logged and the script goes
    // on.
    void Fail() { throw engine::MissingReference("the recorder was told to fail"); }
    // Waits before it counts, so n steps take n frames, and zero or less ends at once without a
    // step.
    engine::Sequence CountTo(int n) {
        for (int i = 0; i < n; ++i) {
            co_await engine::nextFrame();
            ++steps;
        }
    }
    // Never ends by itself; it adds a step for each half second, so one second gives two.
    engine::Sequence Tick() {
        for (;;) {
            co_await engine::seconds(0.5);
            ++steps;
        }
    }

    // The back key is added up over the frames while the axes are overwritten, so the axis fields
    // show the latest frame only.
    void update() override {
        backFrames += engine::input().backKeyDown() ? 1 : 0;
        engine::DrivingAxes axes = engine::input().driving();
        throttle = axes.throttle;
        brake = axes.brake;
        steer = axes.steer;
    }

    // The names given here are the ones scripts use. range() applies to the field named just
    // before it, so only share is limited.
    static void reflect(engine::TypeBuilder<ScriptRecorder>& t) {
        t.field("count", &ScriptRecorder::count)
            .field("speed", &ScriptRecorder::speed)
            .field("share", &ScriptRecorder::share)
            .range(0, 1)
            .field("flag", &ScriptRecorder::flag)
            .field("word", &ScriptRecorder::word)
            .field("picked", &ScriptRecorder::picked)
            .field("steps", &ScriptRecorder::steps)
            .field("backFrames", &ScriptRecorder::backFrames)
            .field("throttle", &ScriptRecorder::throttle)
            .field("brake", &ScriptRecorder::brake)
            .field("steer", &ScriptRecorder::steer)
            .op("Add", &ScriptRecorder::Add)
            .op("SetSpeed", &ScriptRecorder::SetSpeed)
            .op("SetFlag", &ScriptRecorder::SetFlag)
            .op("Say", &ScriptRecorder::Say)
            .op("Pick", &ScriptRecorder::Pick)
            .op("Fail", &ScriptRecorder::Fail)
            .sequence("CountTo", &ScriptRecorder::CountTo)
            .sequence("Tick", &ScriptRecorder::Tick);
    }
};

// A game running the Street scene with one object, Recorder, that carries the component above.
// Each script gets a fresh runner, while the game and the recorder's fields carry over from one
// script to the next within a test.
class Runner : public ::testing::Test {
protected:
    Runner() : game_({std::filesystem::path(SCHOOLBUS_TEST_DATA) / ".." / "assets", dataDir_}) {
        engine::log().setEcho(false);
        // The type has to be registered under its name before scripts can address it as
        // ScriptRecorder.
        engine::registry().add<ScriptRecorder>("ScriptRecorder");
        engine::log().clear();
        engine::input().setDriving({});
        // A fatal gtest assertion cannot be used in a constructor, so this is an EXPECT.
        EXPECT_TRUE(game_.start("Street"));
        // Made after the start, so that the object is added to the scene already running.
        game_.world().createObject("Recorder")->addComponent<ScriptRecorder>();
    }
    ~Runner() override { engine::log().setEcho(true); }

    // Both outputs are emptied first, so printed() and err_ speak of the latest script only. A
    // smaller maxFrames lets a test reach the frame limit quickly.
    client::ExitStatus run(const std::string& script,
                           long maxFrames = client::ScriptRunner::kMaxFrames) {
        std::istringstream in(script);
        out_.str("");
        err_.str("");
        return client::ScriptRunner(game_, out_, err_, maxFrames).run(in);
    }
    // Splits the output at line breaks; the break after the last line adds no empty entry.
    std::vector<std::string> printed() const {
        std::vector<std::string> lines;
        std::istringstream in(out_.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // Made before the game opens its preference store there.
    const testsupport::TempDir dataDir_{"runner"};
    client::Game game_;
    std::ostringstream out_, err_;
};

// Covers an int, a float, a bool, a text, an object and no argument at all. The text loses the
// blanks around it but keeps those inside, and the call that fails does not stop the commands
// after it.
TEST_F(Runner, CallPassesEachKindOfArgumentAndGoesOnAfterAFault) {
    ASSERT_EQ(
        run("call Recorder ScriptRecorder.Add 5\n"
            "call Recorder ScriptRecorder.Add -2\n"
            "call Recorder ScriptRecorder.SetSpeed 2.5\n"
            "call Recorder ScriptRecorder.SetFlag true\n"
            "call Recorder ScriptRecorder.Say   Main Street 7  \n"
            "call Recorder ScriptRecorder.Pick Sign\n"
            "call Recorder ScriptRecorder.Fail\n"
            "get Recorder ScriptRecorder.count\n"
            "get Recorder ScriptRecorder.speed\n"
            "get Recorder ScriptRecorder.flag\n"
            "get Recorder ScriptRecorder.word\n"
            "get Recorder ScriptRecorder.picked\n"
            "assert-log ScriptRecorder on 'Recorder': call Fail: the recorder was told to fail\n"),
        client::kExitOk)
        << err_.str();
    // 5 and -2 add up to 3. Text is printed in quotes, and an object as its quoted name.
    EXPECT_THAT(printed(), ElementsAre("3", "2.5", "true", "\"Main Street 7\"", "\"Sign\""));
}

// CountTo has made 2 steps after 2 frames, and 5 more frames add only the third, since it then
// ends. Tick adds 2 in one second, which makes 5.
TEST_F(Runner, CallStartsARegisteredSequenceWithItsArgument) {
    ASSERT_EQ(run("call Recorder ScriptRecorder.CountTo 3\n"
                  "frames 2\n"
                  "get Recorder ScriptRecorder.steps\n"
                  "frames 5\n"
                  "get Recorder ScriptRecorder.steps\n"
                  "call Recorder ScriptRecorder.Tick\n"
                  "run 1\n"
                  "get Recorder ScriptRecorder.steps\n"),
              client::kExitOk)
        << err_.str();
    EXPECT_THAT(printed(), ElementsAre("2", "3", "5"));
}

// The key is down in 1 of the 3 frames. The drive and brake commands each leave the other's value
// alone: the brake stays at 1 through the second drive, and the throttle stays at 0.25 when the
// brake is let go.
TEST_F(Runner, TheBackKeyIsDownForOneFrameAndDrivingInputIsHeldUntilChanged) {
    ASSERT_EQ(run("key back\n"
                  "frames 3\n"
                  "get Recorder ScriptRecorder.backFrames\n"
                  "drive 0.75 -0.5\n"
                  "brake 1\n"
                  "frames 2\n"
                  "drive 0.25 0.5\n"
                  "frames 1\n"
                  "get Recorder ScriptRecorder.throttle\n"
                  "get Recorder ScriptRecorder.steer\n"
                  "get Recorder ScriptRecorder.brake\n"
                  "brake 0\n"
                  "frames 1\n"
                  "get Recorder ScriptRecorder.brake\n"
                  "get Recorder ScriptRecorder.throttle\n"),
              client::kExitOk)
        << err_.str();
    EXPECT_THAT(printed(), ElementsAre("1", "0.25", "0.5", "1", "0", "0.25"));
}

TEST_F(Runner, ArgumentsThatDoNotFitTheOperationAreBadLines) {
    // In order: a word for an int, no argument, a fraction for an int, a word for a bool, an
    // object that does not exist, an argument for an operation that takes none, a word for a
    // sequence's int, and an object without the component.
    const char* lines[] = {
        "call Recorder ScriptRecorder.Add five",  "call Recorder ScriptRecorder.Add",
        "call Recorder ScriptRecorder.Add 1.5",   "call Recorder ScriptRecorder.SetFlag maybe",
        "call Recorder ScriptRecorder.Pick Nope", "call Recorder ScriptRecorder.Fail now",
        "call Recorder ScriptRecorder.CountTo x", "call Sign ScriptRecorder.Add 1",
    };
    for (const char* line : lines) {
        EXPECT_EQ(run(std::string(line) + "\n"), client::kExitBadLine) << line;
        EXPECT_THAT(err_.str(), HasSubstr("line 1: bad line")) << line;
    }
    EXPECT_EQ(run("get Recorder ScriptRecorder.count\n"), client::kExitOk);
    EXPECT_THAT(printed(), ElementsAre("0"));  // none of them called anything
}

// A world gone wrong (a bus at NaN) still prints JSON: what is not finite is null.
TEST_F(Runner, QueryAndStatePrintValidJsonWhateverTheWorldHolds) {
    const float nan = std::nanf("");
    engine::Ref<engine::SceneObject> recorder = game_.world().find("Recorder");
    ASSERT_TRUE(recorder);
    // Only the y position is finite, so a printed position must keep the 1 between two nulls.
    recorder->setPose({nan, 1, INFINITY}, {nan, 0, 0, 1});
    engine::log().info("navmesh: built in 12.5 ms: 4 polygons");
    ASSERT_EQ(run("query Recorder\nstate\n"), client::kExitOk) << err_.str();
    ASSERT_EQ(printed().size(), 2u);
    // With exceptions turned off, a failed parse returns a discarded value, which the next check
    // can report together with the text.
    const auto query = nlohmann::json::parse(printed()[0], nullptr, false);
    ASSERT_FALSE(query.is_discarded()) << printed()[0];
    EXPECT_EQ(query["position"].dump(), "[null,1,null]");
    EXPECT_TRUE(query["rotation"][0].is_null());
    const auto state = nlohmann::json::parse(printed()[1], nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << printed()[1];
    // The measured time differs from run to run, so state masks it.
    EXPECT_THAT(printed()[1], HasSubstr("navmesh: built in ? ms: 4 polygons"));
}

// Input of any shape ends at a bad line, read no further than it must: a value nested deeper than
// any field's once overflowed the stack where the error printed it, and a stream without line
// breaks was read into memory to its end.
TEST_F(Runner, DeepValuesAndEndlessLinesAreBadLines) {
    // Puts the given number of brackets around the inner text: a depth of 2 around 1 gives [[1]].
    auto nested = [](int depth, const std::string& inside) {
        return std::string(static_cast<std::size_t>(depth), '[') + inside +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    struct Row {
        const char* name;
        std::string line;
        // Part of the message expected, which tells a value refused for its depth from one refused
        // for its type.
        const char* reason;
    };
    // 32 levels are still accepted as a value and fail only because an array is not a float.
    // Brackets inside a string do not count as nesting, so a thousand of them get the same answer.
    const Row rows[] = {
        {"DeepBrackets", "set Recorder ScriptRecorder.speed " + nested(100000, ""),
         "nests arrays and objects deeper than 32 levels"},
        {"DeepObjects",
         "assert Recorder ScriptRecorder.speed " + [] {
             std::string v;
             for (int i = 0; i < 50000; ++i) v += "{\"a\":";
             return v + "1" + std::string(50000, '}');
         }(),
         "nests arrays and objects deeper than 32 levels"},
        {"JustDeepEnough", "set Recorder ScriptRecorder.speed " + nested(32, "1"),
         "is not a float"},
        {"BracketsInAString", "set Recorder ScriptRecorder.speed \"" + std::string(1000, '[') + "\"",
         "is not a float"},
        {"LongDigitRun", "set Recorder ScriptRecorder.count " + std::string(30000, '7'),
         "is not an int"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(run(row.line + "\n"), client::kExitBadLine);
        EXPECT_THAT(err_.str(), HasSubstr(row.reason));
        EXPECT_LT(err_.str().size(), row.line.size() + 400) << "the value is shown once, cut short";
    }

    // A line of the longest length runs; one byte more is a bad line.
    const std::string longest(client::ScriptRunner::kMaxLineBytes, '#');
    EXPECT_EQ(run(longest + "\nframes 1\n"), client::kExitOk) << err_.str();
    EXPECT_EQ(run("frames 1\n" + longest + "#\nframes 1\n"), client::kExitBadLine);
    EXPECT_THAT(err_.str(), HasSubstr("line 2: bad line: longer than 1 MB"));

    // Input that never ends a line (--script /dev/zero) is refused once the limit is read.
    class Endless : public std::streambuf {
    public:
        // Counts the bytes given out, to show afterwards how far the runner read.
        std::size_t handedOut = 0;

    protected:
        // Called when the buffer is used up. It refills all 4096 bytes with x and never reports an
        // end, so the reader meets neither a line break nor the end of the input.
        int_type underflow() override {
            std::fill(std::begin(chunk_), std::end(chunk_), 'x');
            setg(chunk_, chunk_, chunk_ + sizeof chunk_);
            handedOut += sizeof chunk_;
            return 'x';
        }

    private:
        char chunk_[4096];
    } endless;
    std::istream in(&endless);
    // The runner is made here because the fixture's run() takes a finished string.
    EXPECT_EQ(client::ScriptRunner(game_, out_, err_).run(in), client::kExitBadLine);
    // The stream hands out whole chunks, so reading may pass the limit by up to one chunk. The
    // 4096 here must match the size of chunk_.
    EXPECT_LE(endless.handedOut, client::ScriptRunner::kMaxLineBytes + 4096);
}

// `state` masks the measured durations of the log lines in one pass, whatever a line holds: a
// line with a long run of digits once overflowed the stack in the masking.
TEST_F(Runner, StateMasksDurationsWhateverTheLogHolds) {
    struct Row {
        std::string logged, shown;
    };
    // A number is masked when it does not continue a word and is followed by a blank and ms as a
    // whole word. So x12 ms, 12 msx and 12. ms stay as they are. In 1.5.3 ms the match is 5.3,
    // which leaves 1.? ms.
    const Row rows[] = {
        {"navmesh: built in 12.5 ms: 4 polygons", "navmesh: built in ? ms: 4 polygons"},
        {"took 7 ms, then 8 ms", "took ? ms, then ? ms"},
        {"7 ms", "? ms"},
        {"x12 ms and 12 msx and 12. ms", "x12 ms and 12 msx and 12. ms"},
        {"version 1.5.3 ms", "version 1.? ms"},
        {"refused key " + std::string(30000, '9'), "refused key " + std::string(30000, '9')},
        {std::string(30000, '9') + " ms", "? ms"},
    };
    for (const Row& row : rows) {
        // Earlier rows stay in the log, so the check below looks for this row's text anywhere in
        // the state.
        engine::log().info(row.logged);
        ASSERT_EQ(run("state\n"), client::kExitOk) << err_.str();
        const auto state = nlohmann::json::parse(printed().at(0), nullptr, false);
        ASSERT_FALSE(state.is_discarded());
        // Dumping escapes the text as the state does. The opening quote is dropped because other
        // text may come before it in the logged line; the closing quote stays and fixes the end,
        // so 7 ms is looked for as ? ms with a quote after it.
        const std::string quoted = nlohmann::json(row.shown).dump();  // "...", as a line ends
        EXPECT_THAT(state.dump(), HasSubstr(quoted.substr(1))) << row.logged;
    }
}

// `set` keeps to the range a field declares, as a scene file must: a bus's wheel base of 1e-38 was
// once taken and gave NaN.
TEST_F(Runner, SetKeepsToTheFieldsRange) {
    // The upper end, 1, belongs to the range.
    EXPECT_EQ(run("set Recorder ScriptRecorder.share 1\nassert Recorder ScriptRecorder.share 1\n"),
              client::kExitOk)
        << err_.str();
    // Just above the range, just below it and far beyond it; each must be refused as a bad line.
    for (const char* value : {"1.5", "-0.01", "1e30"}) {
        EXPECT_EQ(run(std::string("set Recorder ScriptRecorder.share ") + value + "\n"),
                  client::kExitBadLine)
            << value;
        EXPECT_THAT(err_.str(), HasSubstr("is not a number from 0 to 1")) << value;
    }
    // The value from the first script is still there, so a refused `set` changes nothing.
    EXPECT_EQ(run("assert Recorder ScriptRecorder.share 1\n"), client::kExitOk) << "left as it was";
}

// The limit holds for each command by itself. At 60 frames a second the three ask for 10, 6 and 6
// frames, 22 together, and all fit a limit of 10. The third then fails as a check, because the
// scene never comes.
TEST_F(Runner, ACommandRunsAtMostTheRunnersFrames) {
    EXPECT_EQ(run("frames 10\nrun 0.1\nuntil-scene Nowhere 0.1\n", 10), client::kExitCheckFailed);
    EXPECT_THAT(err_.str(), HasSubstr("line 3: check failed"));  // the first two fit
    // These ask for 11, 60 and 60 frames. Street is already the running scene, yet the wait for it
    // is refused, so the time asked for is judged before the scene is.
    for (const char* line : {"frames 11", "run 1", "until-scene Street 1"}) {
        EXPECT_EQ(run(std::string(line) + "\n", 10), client::kExitBadLine) << line;
        EXPECT_THAT(err_.str(), HasSubstr("line 1: bad line")) << line;
    }
}

}  // namespace
