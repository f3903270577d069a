// Index of this file
// [SECTION] Checks and conditions
// [SECTION] Output as JSON lines
// [SECTION] Arguments
// [SECTION] The command table
// [SECTION] Running a script
// [SECTION] Commands
// [SECTION] Assertions

#include "client/driver/Script.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "GameKeys.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Paths.h"
#include "client/driver/Values.h"
#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace client {

using engine::Ref;
using engine::SceneObject;
using engine::Value;

namespace {

// --- Checks and conditions ---

// A check that did not hold; the run stops with status 1.
struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Goes through formatValue, so a string in a JSON line is quoted just as a string field is when a
// command prints it.
std::string jsonString(std::string_view s) { return engine::formatValue(Value(std::string(s))); }

// What a check says: nothing when it holds, else why not. A path that names nothing makes it
// not hold (evaluate() turns NotFound into the reason); a bad line throws BadScript.
using Condition = std::function<std::optional<std::string>()>;

// Only NotFound becomes a reason. BadScript passes through, so a wait on a faulty line ends at the
// first evaluation instead of running out its time.
std::optional<std::string> evaluate(const Condition& c) {
    try {
        return c();
    } catch (const NotFound& e) {
        return std::string(e.what());
    }
}

// Evaluates once and runs no frames; waitFor() is the form that retries.
void check(const Condition& c) {
    if (auto reason = evaluate(c)) throw CheckFailed(*reason);
}

// The path is resolved at each evaluation, not when the condition is built, so a wait can find an
// object that appears later. With `want` false a path that names nothing still fails, since
// NotFound becomes a reason; assert-exists is the check for absence.
Condition activeIs(std::string path, bool want) {
    return [path = std::move(path), want]() -> std::optional<std::string> {
        const SceneObject& o = *resolvePath(path);
        if (o.activeInHierarchy() == want) return std::nullopt;
        return "'" + o.path() + "' is " + (want ? "not " : "") + "active in the hierarchy";
    };
}

// The search does not depend on logShown_, so lines that `state` has printed still count. The text
// is not passed through withoutTimings() either: a pattern copied from the output of `state` with
// "? ms" in it is looked for literally.
Condition logHas(std::string text) {
    return [text = std::move(text)]() -> std::optional<std::string> {
        if (engine::log().contains(text)) return std::nullopt;
        return "no log line contains " + jsonString(text);
    };
}

// The alias is resolved once, when the condition is built, while the active scene is read at each
// evaluation. The scene manager is held by reference and has to outlive the condition.
Condition sceneIs(const engine::SceneManager& scenes, std::string_view name) {
    return
        [&scenes, want = engine::SceneManager::resolveAlias(name)]() -> std::optional<std::string> {
            if (scenes.activeScene() == want) return std::nullopt;
            return "the scene is " + jsonString(scenes.activeScene());
        };
}

Condition timeScaleIs(const engine::World& world, float want) {
    return [&world, want]() -> std::optional<std::string> {
        // Compared within kTolerance because both sides are floats. A NaN on either side makes the
        // comparison false, so the condition does not hold.
        if (std::abs(world.timeScale() - want) <= kTolerance) return std::nullopt;
        return "the time scale is " + engine::formatValue(world.timeScale());
    };
}

// fieldOf() runs while the condition is built, so an unknown field is a bad line before any frame
// has run. The lambda copies the path, member and text but keeps a reference to the field's
// registry entry.
Condition fieldIs(std::string path, const Member& member, std::string expectedText) {
    const engine::FieldInfo& field = fieldOf(member);
    return [path = std::move(path), member, &field,
            text = std::move(expectedText)]() -> std::optional<std::string> {
        // The expected value first, so that a value of the wrong type is a bad line at once.
        Value expected = parseValue(text, field.type);
        // Resolved after the expected value is parsed: in the other order a missing object would
        // hide a badly written value until the object turned up.
        const SceneObject& o = *resolvePath(path);
        Value actual = field.get(componentOn(o, *member.type));
        if (sameValue(actual, expected)) return std::nullopt;
        return member.type->name + "." + member.name + " on '" + o.path() + "' is " +
               engine::formatValue(actual) + ", expected " + engine::formatValue(expected);
    };
}

// --- Output as JSON lines ---

// A log line as `state` shows it: a wall-clock duration ("built in 3.2 ms") differs from run to
// run, so its number is masked ("built in ? ms") and two runs of a script print the same lines.
// Standard error keeps the measured number.
std::string withoutTimings(const std::string& text) {
    // Gives the first position at or after i that is not a digit, or i itself when no digit stands
    // there, which is how the loop below tells that no number starts. The cast keeps bytes above
    // 127, as in UTF-8 text, within what std::isdigit accepts.
    auto digitsFrom = [&](std::size_t i) {
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i;
    };
    // A position past the end is not a word character, so the end of the text closes a word just
    // as a space does.
    auto isWord = [&](std::size_t i) {
        return i < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_');
    };
    // "N ms" or "N.N ms" as a word of its own, read in one pass.
    std::string out;
    out.reserve(text.size());
    // With "built in 3.2 ms" the characters up to index 8 are copied one by one. At 9 the digits
    // end at 10, the fraction moves `end` to 12, " ms" matches there and index 15 is the end of
    // the text, so "? ms" is written and the loop finishes.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = digitsFrom(i);
        // A number has to start a word: in "x12 ms" the 1 follows a letter and the 2 follows a
        // digit, so both are copied unchanged.
        if (end > i && (i == 0 || !isWord(i - 1))) {
            // The point belongs to the number only when a digit follows it; "3. ms" keeps `end` at
            // the point, does not match " ms" and is copied as it is.
            if (end + 1 < text.size() && text[end] == '.' &&
                std::isdigit(static_cast<unsigned char>(text[end + 1])))
                end = digitsFrom(end + 1);
            // `end` is at most text.size(), a position compare() accepts without throwing. The
            // second test keeps "4 msg" from being masked as a duration.
            if (text.compare(end, 3, " ms") == 0 && !isWord(end + 3)) {
                out += "? ms";
                i = end + 3;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// A JSON object written one member at a time, values already in JSON.
class JsonLine {
public:
    // The value goes in verbatim, so the caller has to pass finished JSON, with strings already
    // through jsonString(). A size above 1 means something follows the opening brace, and a comma
    // is due.
    JsonLine& add(std::string_view key, const std::string& json) {
        text_ += (text_.size() > 1 ? "," : "") + jsonString(key) + ":" + json;
        return *this;
    }
    // Returns a closed copy and leaves text_ open. With nothing added the result is "{}", a valid
    // object, which `state` relies on when there are no preferences.
    std::string done() const { return text_ + "}"; }

private:
    std::string text_ = "{";
};

// Items must be JSON already; they are joined, not quoted. An empty list gives "[]".
std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

// Numbers as JSON: a non-finite one (a world gone wrong) is null, as formatNumber writes it.
std::string jsonNumbers(std::initializer_list<float> xs) {
    std::vector<std::string> items;
    for (float x : xs) items.push_back(formatNumber(x));
    return jsonList(items);
}

// Errors and warnings carry their level as a prefix, and other levels go without one. The timing
// mask is applied here, on the copy to be printed, and leaves the log line itself alone.
std::string logText(const engine::LogLine& line) {
    const char* prefix = line.level == engine::LogLevel::Error     ? "error: "
                         : line.level == engine::LogLevel::Warning ? "warning: "
                                                                   : "";
    return prefix + withoutTimings(line.text);
}

}  // namespace

// --- Arguments ---

struct ScriptRunner::Args {
    // The part of the line not read yet. It is a view into the caller's text, as are the words cut
    // from it, so conditions take their own std::string copies of paths and values.
    std::string_view rest;

    // Takes the next run of characters that are not whitespace: " 10 x" gives "10" and leaves "
    // x". There is no quoting, so an argument read this way cannot hold a space. `what` names the
    // argument in the error when none is left.
    std::string_view word(std::string_view what) {
        rest = trimmed(rest);
        if (rest.empty()) throw BadScript("missing " + std::string(what));
        std::size_t end = 0;
        while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
        std::string_view w = rest.substr(0, end);
        rest.remove_prefix(end);
        return w;
    }
    // The rest of the line; `what` names it when it must not be empty.
    std::string_view text(std::string_view what = {}) {
        // Blanks around the text are dropped, those inside it are kept. Clearing `rest` marks the
        // whole line as used.
        std::string_view t = trimmed(rest);
        if (t.empty() && !what.empty()) throw BadScript("missing " + std::string(what));
        rest = {};
        return t;
    }
    // The rest of the line up to its last word, and that word.
    std::pair<std::string_view, std::string_view> textAndLast(std::string_view what,
                                                              std::string_view last) {
        std::string_view t = trimmed(rest);
        // Walks back from the end to the last whitespace. For "built in 20" it stops at 9, giving
        // "20" as the last word and "built in" as the text before it. A lone "20" is taken as the
        // last word, so the text is what gets reported missing.
        std::size_t space = t.size();
        while (space > 0 && !std::isspace(static_cast<unsigned char>(t[space - 1]))) --space;
        std::string_view lastWord = t.substr(space);
        std::string_view before = trimmed(t.substr(0, space));
        if (lastWord.empty()) throw BadScript("missing " + std::string(last));
        if (before.empty()) throw BadScript("missing " + std::string(what));
        rest = {};
        return {before, lastWord};
    }
    // Refuses leftover words. Commands call it, or take the whole rest of the line, before they
    // change anything, so a line with too many arguments has no partial effect.
    void end() {
        if (std::string_view t = trimmed(rest); !t.empty())
            throw BadScript("too many arguments: '" + std::string(t) + "'");
    }
};

// --- The command table ---

const ScriptRunner::Command ScriptRunner::kCommands[] = {
    {"prefs", "prefs clear | prefs set KEY N", "erase the preference store / write a key",
     &ScriptRunner::prefs},
    {"load", "load SCENE", "request a scene load, as a component would", &ScriptRunner::load},
    {"start-level", "start-level N",
     "play level N with the levels before it won, its instructions closed",
     &ScriptRunner::startLevel},
    {"frames", "frames N", "run N frames", &ScriptRunner::frames},
    {"run", "run SECONDS", "run frames for SECONDS of real (unscaled) time", &ScriptRunner::run},
    {"until-active", "until-active PATH S", "run until PATH is active in the hierarchy",
     &ScriptRunner::untilActive},
    {"until-log", "until-log TEXT S", "run until a log line contains TEXT",
     &ScriptRunner::untilLog},
    {"until-scene", "until-scene NAME S", "run until NAME is the scene", &ScriptRunner::untilScene},
    {"until-timescale", "until-timescale X S", "run until the time scale is X",
     &ScriptRunner::untilTimescale},
    {"until", "until PATH TYPE.FIELD VALUE S",
     "run until the field reads VALUE (each until- fails after S s)", &ScriptRunner::until},
    {"click", "click PATH", "click the button at PATH (ignored unless it accepts clicks)",
     &ScriptRunner::click},
    {"call", "call PATH TYPE.OP [ARG]", "call an operation, or start a sequence, of the component",
     &ScriptRunner::call},
    {"key", "key back", "the back key, down for the next frame", &ScriptRunner::key},
    {"drive", "drive THROTTLE STEER", "hold the throttle (0..1) and steering (-1..1)",
     &ScriptRunner::drive},
    {"brake", "brake 0|1", "hold or release the brake", &ScriptRunner::brake},
    {"autopilot", "autopilot on|off", "let the built-in player play, or take the game back",
     &ScriptRunner::autopilot},
    {"place", "place PATH TARGETPATH", "put PATH at TARGETPATH's position and rotation, at rest",
     &ScriptRunner::place},
    {"setactive", "setactive PATH true|false", "set an object's active flag",
     &ScriptRunner::setActive},
    {"get", "get PATH TYPE.FIELD", "print a field", &ScriptRunner::get},
    {"set", "set PATH TYPE.FIELD VALUE", "change a field", &ScriptRunner::set},
    {"query", "query PATH", "print the object as one JSON line", &ScriptRunner::query},
    {"state", "state",
     "print scene, frame, times, time scale, preferences and new log lines as JSON",
     &ScriptRunner::state},
    {"assert", "assert PATH TYPE.FIELD VALUE", "check a field", &ScriptRunner::assertField},
    {"assert-active", "assert-active PATH true|false", "check activity in the hierarchy",
     &ScriptRunner::assertActive},
    {"assert-pref", "assert-pref KEY N", "check a preference", &ScriptRunner::assertPref},
    {"assert-log", "assert-log TEXT", "check that a log line since the start contains TEXT",
     &ScriptRunner::assertLog},
    {"assert-scene", "assert-scene NAME", "check the scene", &ScriptRunner::assertScene},
    {"assert-timescale", "assert-timescale X", "check the time scale",
     &ScriptRunner::assertTimescale},
    {"assert-text", "assert-text PATH TEXT", "check that the Text at PATH shows exactly TEXT",
     &ScriptRunner::assertText},
    {"assert-same", "assert-same PATH PATH", "check that both name the same live object",
     &ScriptRunner::assertSame},
    {"assert-exists", "assert-exists PATH true|false", "check whether PATH names a live object",
     &ScriptRunner::assertExists},
};

// Lists the commands in table order, which makes kCommands the one place to edit for both running
// a command and its help.
void ScriptRunner::printCommands(std::ostream& out) {
    for (const Command& c : kCommands) {
        std::string usage(c.usage);
        // Summaries start at one column, 32 characters after the indent: "frames N" has 8
        // characters and gets 24 spaces. A usage of 32 or more is followed by a single space,
        // which also keeps the unsigned subtraction from wrapping.
        out << "  " << usage << std::string(usage.size() < 32 ? 32 - usage.size() : 1, ' ')
            << c.summary << '\n';
    }
}

// --- Running a script ---

ScriptRunner::ScriptRunner(Game& game, std::ostream& out, std::ostream& err, long maxFrames)
    : game_(game), out_(out), err_(err), maxFrames_(maxFrames) {}

namespace {
// The next line of `in` into `line`, without its line break; false at the end of the input. A
// line longer than `most` bytes is left there, the rest of it unread, with `tooLong` set.
bool readLine(std::istream& in, std::string& line, std::size_t most, bool& tooLong) {
    line.clear();
    tooLong = false;
    // Reads the stream buffer directly, byte by byte, so that the length limit applies while the
    // line grows. The stream's own end-of-file flag is not set this way; callers go by the return
    // value.
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        // A last line without a line break still counts: "a\nb" gives "a", then "b", then false.
        // `c` stays an int so that the end marker differs from every byte value.
        if (c == std::char_traits<char>::eof()) return !line.empty();
        if (c == '\n') return true;
        // Tested after the line break and before appending, so a line of exactly `most` bytes is
        // accepted and the next byte is what makes it too long.
        if (line.size() == most) {
            tooLong = true;
            return true;
        }
        line += static_cast<char>(c);
    }
}
}  // namespace

// Runs the script line by line and stops at the first line that fails, returning its status.
// Reaching the end of the input gives kExitOk, also for an empty script.
ExitStatus ScriptRunner::run(std::istream& script) {
    std::string line;
    bool tooLong = false;
    while (readLine(script, line, kMaxLineBytes, tooLong)) {
        // Counted before blank lines and comments are skipped, so the number in a message matches
        // the line in the script.
        ++lineNumber_;
        // Has to end the run: the rest of the long line is still unread, and going on would take
        // it for a command of its own. The shift by 20 turns bytes into megabytes for the message.
        if (tooLong) {
            err_ << "schoolbus: line " << lineNumber_ << ": bad line: longer than "
                 << (kMaxLineBytes >> 20) << " MB" << std::endl;
            return kExitBadLine;
        }
        std::string_view text = trimmed(line);
        // A # starts a comment only as the first character after leading blanks. Later in a line
        // it is part of an argument.
        if (text.empty() || text.front() == '#') continue;
        ExitStatus status = kExitOk;
        std::string reason;
        try {
            Args a{text};
            std::string_view name = a.word("command");
            const Command* command = nullptr;
            // Names are compared whole, so "until" does not pick "until-log". The loop does not
            // stop at a match, which is harmless while the names in the table differ; of two equal
            // ones the later would win.
            for (const Command& c : kCommands)
                if (c.name == name) command = &c;
            if (!command) throw BadScript("unknown command '" + std::string(name) + "'");
            (this->*command->run)(a);
        } catch (const CheckFailed& e) {
            // The three types caught here are unrelated by inheritance, so their order does not
            // matter. Exceptions of other types are not handled here and leave run().
            status = kExitCheckFailed;
            reason = e.what();
        } catch (const BadScript& e) {
            status = kExitBadLine;
            reason = e.what();
        } catch (const NotFound& e) {  // an action on something that is not there
            status = kExitBadLine;
            reason = e.what();
        }
        // Flushed before anything about a failure is written, so what the line printed comes ahead
        // of its error message when both streams share a terminal. It also lets a reader at the
        // other end of a pipe follow the run command by command.
        out_.flush();
        if (status != kExitOk) {
            err_ << "schoolbus: line " << lineNumber_ << ": "
                 << (status == kExitCheckFailed ? "check failed: " : "bad line: ") << text << ": "
                 << reason << std::endl;
            return status;
        }
    }
    return kExitOk;
}

// For remarks that do not fail the line. They go to the error stream, leaving the output stream to
// the results of commands.
void ScriptRunner::note(std::string_view text) {
    err_ << "schoolbus: line " << lineNumber_ << ": " << text << std::endl;
}

// The plain loop behind the commands that run a set number of frames; a count of 0 runs none.
void ScriptRunner::runFrames(long n) {
    for (long i = 0; i < n; ++i) game_.frame();
}

// The frames that make up SECONDS (0 or more) of real time, checked against maxFrames_ before the
// division can leave the range of a frame count.
long ScriptRunner::framesWithin(std::string_view secondsWord) const {
    const double s = parseSeconds(secondsWord);
    // Written as a negation so that NaN is refused too: NaN < 0 is false and would let it through.
    if (!(s >= 0))
        throw BadScript("the time must be 0 or more seconds, not " + std::string(secondsWord));
    // Compared as doubles, where a huge time cannot overflow. With a dt of 0.02 and a limit of
    // 1000 frames, 30 s comes to 1500 frames and is refused, while 20 s is right at the limit.
    if (s / game_.dt() > static_cast<double>(maxFrames_))
        throw BadScript(std::string(secondsWord) + " s is more than a run holds (at most " +
                        std::to_string(maxFrames_) + " frames of " + formatNumber(game_.dt()) +
                        " s)");
    return game_.framesFor(s);
}

// Runs frames until the condition holds, at most for SECONDS of real time.
void ScriptRunner::waitFor(const Condition& condition, std::string_view secondsWord) {
    // Worked out first, so a bad time is reported even when the condition already holds.
    const long limit = framesWithin(secondsWord);
    // Evaluated once before any frame: a condition that holds already costs no frames, and a time
    // of 0 still makes one check. After that it is evaluated after each frame, and the latest
    // reason is the one reported.
    std::optional<std::string> reason = evaluate(condition);
    for (long i = 0; reason && i < limit; ++i) {
        game_.frame();
        reason = evaluate(condition);
    }
    if (reason)
        throw CheckFailed("still not so after " + std::string(secondsWord) + " s: " + *reason);
}

// --- Commands ---

void ScriptRunner::prefs(Args& a) {
    // The two forms take different numbers of arguments, so each branch calls a.end() itself,
    // before it touches the store.
    std::string_view what = a.word("clear or set");
    if (what == "clear") {
        a.end();
        engine::prefs().deleteAll();
    } else if (what == "set") {
        std::string key(a.word("KEY"));
        int value = parseInt(a.word("N"));
        a.end();
        engine::prefs().setInt(key, value);
    } else {
        throw BadScript("prefs takes clear or set, not '" + std::string(what) + "'");
    }
}

void ScriptRunner::load(Args& a) {
    std::string_view name = a.word("SCENE");
    a.end();
    // The name is checked before fileOf() turns it into a path. The existence test that follows
    // makes a misspelt scene a bad line here rather than a load that goes wrong later.
    if (!engine::SceneManager::isSceneName(name))
        throw BadScript(engine::notAnAssetName(name, "scene"));
    if (!std::filesystem::exists(game_.scenes().fileOf(name)))
        throw BadScript("no scene named '" + std::string(name) + "' (" +
                        game_.scenes().fileOf(name).string() + " does not exist)");
    // This asks for the load and runs no frame; a script that needs the new scene follows it with
    // frames or until-scene.
    game_.scenes().loadScene(name);
}

// The way into a level that every level script takes: what the level selection writes, the
// level's scene, and the instruction panel it opens on, waited for and closed.
void ScriptRunner::startLevel(Args& a) {
    const int level = parseInt(a.word("N"));
    a.end();
    if (level < 1) throw BadScript("levels count from 1");
    // For level 3 this stores 2 as the saved level and 3 as the level to play. Both are written
    // before the scene is requested, so they are in place when it starts.
    engine::prefs().setInt(keys::kSavedLevel, level - 1);
    engine::prefs().setInt(keys::kLevel, level);
    // The arguments are built from literals, so the scene goes through the same checks as a `load`
    // line of a script.
    Args scene{"MainScene"};
    load(scene);
    // waitFor() evaluates before its first frame, so without this one a panel still open in the
    // scene being left could satisfy the wait at once.
    runFrames(1);
    // When the panel does not show in time this throws CheckFailed, so start-level, though an
    // action, can end the run with the status of a failed check.
    waitFor(activeIs("Panels/InstructionPanel", true), "20");
    Args close{"Panels/InstructionPanel/CloseButton"};
    // A click the button refuses is only noted, so start-level itself does not fail when the panel
    // stays open.
    click(close);
}

void ScriptRunner::frames(Args& a) {
    int n = parseInt(a.word("N"));
    a.end();
    if (n < 0) throw BadScript("the number of frames must be 0 or more");
    // The limit holds for one command, not for the script as a whole. Zero frames is allowed and
    // does nothing.
    if (n > maxFrames_)
        throw BadScript("at most " + std::to_string(maxFrames_) + " frames a command");
    runFrames(n);
}

// Told apart from run(std::istream&) by its argument type. The seconds become a frame count before
// the first frame, so a change of time scale during the run does not alter how many frames there
// are.
void ScriptRunner::run(Args& a) {
    std::string_view s = a.word("SECONDS");
    a.end();
    runFrames(framesWithin(s));
}

void ScriptRunner::untilActive(Args& a) {
    std::string path(a.word("PATH"));
    std::string_view s = a.word("S");
    a.end();
    waitFor(activeIs(path, true), s);
}

void ScriptRunner::untilLog(Args& a) {
    // TEXT may contain spaces because the time is split off from the end: "level 3 10" waits for
    // "level 3" up to 10 s. When S is forgotten, the last word of TEXT is read as the time.
    auto [text, last] = a.textAndLast("TEXT", "S");
    waitFor(logHas(std::string(text)), last);
}

void ScriptRunner::untilScene(Args& a) {
    std::string_view name = a.word("NAME");
    std::string_view s = a.word("S");
    a.end();
    waitFor(sceneIs(game_.scenes(), name), s);
}

void ScriptRunner::untilTimescale(Args& a) {
    float x = parseFloat(a.word("X"));
    std::string_view s = a.word("S");
    a.end();
    waitFor(timeScaleIs(game_.world(), x), s);
}

void ScriptRunner::until(Args& a) {
    std::string path(a.word("PATH"));
    Member member = parseMember(a.word("TYPE.FIELD"));
    // VALUE may be several words, the last word of the line being the time.
    auto [value, last] = a.textAndLast("VALUE", "S");
    waitFor(fieldIs(path, member, std::string(value)), last);
}

void ScriptRunner::click(Args& a) {
    std::string_view path = a.word("PATH");
    a.end();
    Ref<SceneObject> o = resolvePath(path);
    Ref<engine::Button> button = o->getComponent<engine::Button>();
    if (!button) throw NotFound("'" + o->path() + "' has no Button");
    // A refused click is not an error, since a player can press a dead button too. The script goes
    // on, and one that depends on the click has to check its effect. A missing Button, by
    // contrast, is a bad line.
    if (!button->click())
        note("click on '" + o->path() + "' ignored: the button is inactive, not interactable, " +
             "or under a canvas group that blocks it");
}

void ScriptRunner::call(Args& a) {
    std::string_view path = a.word("PATH");
    Member member = parseMember(a.word("TYPE.OP"));
    const engine::OpInfo* op = member.type->findOp(member.name);
    // Operations are looked up first, so one hides a sequence of the same name. Past the check
    // below exactly one of the two pointers is set, and the later choices on `op` rely on that.
    const engine::SequenceInfo* sequence = op ? nullptr : member.type->findSequence(member.name);
    if (!op && !sequence)
        throw BadScript(member.type->name + " has no operation or sequence '" + member.name + "'");
    const engine::FieldType& argType = op ? op->argument : sequence->argument;
    Value argument;
    // A member without an argument accepts no further words. Otherwise the whole rest of the line
    // is the one argument, spaces included, read as the type the member declares.
    if (argType.kind == engine::FieldType::None) {
        a.end();
    } else {
        argument = parseValue(a.text("ARG (" + argType.describe() + ")"), argType);
    }
    // Looked up after the argument is parsed, so a faulty line is reported as such even when the
    // object is missing too.
    engine::Component& c = componentOn(*resolvePath(path), *member.type);
    game_.world().guarded(c, "call " + member.name, [&] {
        if (op) {
            op->call(c, argument);
        } else {
            // A sequence is started here, not run to its end: this command runs no frames itself,
            // so the script has to run them.
            game_.world().startSequence(c, sequence->create(c, argument), sequence->name);
        }
    });
}

void ScriptRunner::key(Args& a) {
    // "back" here is the name used in the message for a missing argument; the word read is tested
    // below.
    std::string_view which = a.word("back");
    a.end();
    if (which != "back") throw BadScript("the only key is back, not '" + std::string(which) + "'");
    // No frame is run here, so the press waits for the next command that runs one.
    engine::input().pressBackKey();
}

void ScriptRunner::drive(Args& a) {
    float throttle = parseFloat(a.word("THROTTLE"));
    float steer = parseFloat(a.word("STEER"));
    a.end();
    if (throttle < 0 || throttle > 1) throw BadScript("the throttle is within 0..1");
    if (steer < -1 || steer > 1) throw BadScript("the steering is within -1..1");
    // Starts from the current axes so that a brake held by an earlier line is kept; `brake` does
    // the same for throttle and steering.
    engine::DrivingAxes axes = engine::input().driving();
    axes.throttle = throttle;
    axes.steer = steer;
    engine::input().setDriving(axes);
}

void ScriptRunner::brake(Args& a) {
    int on = parseInt(a.word("0 or 1"));
    a.end();
    if (on != 0 && on != 1) throw BadScript("brake takes 0 or 1");
    engine::DrivingAxes axes = engine::input().driving();
    axes.brake = static_cast<float>(on);
    engine::input().setDriving(axes);
}

void ScriptRunner::autopilot(Args& a) {
    std::string_view mode = a.word("on or off");
    a.end();
    if (mode != "on" && mode != "off") throw BadScript("autopilot takes on or off");
    // Turning it off disables an attached pilot and leaves it in the world. With none attached
    // `off` does nothing and is not an error.
    if (mode == "on")
        Autopilot::attach(game_.world());
    else if (Autopilot* pilot = Autopilot::of(game_.world()))
        pilot->setEnabled(false);
}

void ScriptRunner::place(Args& a) {
    std::string_view path = a.word("PATH");
    std::string_view targetPath = a.word("TARGETPATH");
    a.end();
    // Both paths are resolved before the pose changes, so a missing target leaves the object where
    // it was.
    Ref<SceneObject> o = resolvePath(path);
    Ref<SceneObject> target = resolvePath(targetPath);
    o->setPose(target->position(), target->rotation());
    // Without this a moving body would carry its old speed and spin away from the new place. An
    // object with no Rigidbody of its own is just moved.
    if (Ref<engine::Rigidbody> body = o->getComponent<engine::Rigidbody>()) {
        body->setVelocity({});
        body->setAngularVelocity({});
    }
}

void ScriptRunner::setActive(Args& a) {
    std::string_view path = a.word("PATH");
    bool active = parseBool(a.word("true or false"));
    a.end();
    // Sets the object's own flag. Under an inactive parent the object stays inactive in the
    // hierarchy, which is what until-active and assert-active look at.
    resolvePath(path)->setActive(active);
}

void ScriptRunner::get(Args& a) {
    std::string_view path = a.word("PATH");
    Member member = parseMember(a.word("TYPE.FIELD"));
    a.end();
    // Looked up before the path, so a misspelt field is reported even when the object is missing.
    const engine::FieldInfo& field = fieldOf(member);
    out_ << engine::formatValue(field.get(componentOn(*resolvePath(path), *member.type))) << '\n';
}

void ScriptRunner::set(Args& a) {
    std::string_view path = a.word("PATH");
    Member member = parseMember(a.word("TYPE.FIELD"));
    // The field comes first because its type decides how VALUE is read.
    const engine::FieldInfo& field = fieldOf(member);
    Value value = parseValue(a.text("VALUE (" + field.type.describe() + ")"), field.type);
    // Runs before the object is looked up and written, so a value refused here leaves the field
    // unchanged.
    checkRange(value, field.range);
    engine::Component& c = componentOn(*resolvePath(path), *member.type);
    game_.world().guarded(c, "set " + member.name, [&] { field.set(c, value); });
}

void ScriptRunner::query(Args& a) {
    std::string_view path = a.word("PATH");
    a.end();
    const SceneObject& o = *resolvePath(path);
    const engine::Vec3 at = o.position();
    const engine::Quat q = o.rotation();
    std::vector<std::string> types;
    // A component reference may no longer lead to a live component; tryGet() gives null for it and
    // it is left out of the list.
    for (const Ref<engine::Component>& c : o.components())
        if (const engine::Component* p = c.tryGet()) types.push_back(jsonString(p->type().name));
    JsonLine json;
    json.add("name", jsonString(o.name))
        .add("path", jsonString(o.path()))
        .add("activeSelf", engine::formatValue(o.activeSelf()))
        .add("activeInHierarchy", engine::formatValue(o.activeInHierarchy()))
        .add("position", jsonNumbers({at.x, at.y, at.z}))
        .add("rotation", jsonNumbers({q.x, q.y, q.z, q.w}))
        .add("components", jsonList(types));
    // "text" and "fillAmount" appear only when the object has a Text or an Image, so whoever reads
    // the line has to treat both keys as optional.
    if (Ref<engine::Text> text = o.getComponent<engine::Text>())
        json.add("text", jsonString(text->textUtf8()));
    if (Ref<engine::Image> image = o.getComponent<engine::Image>())
        json.add("fillAmount", formatNumber(image->fillAmount()));
    out_ << json.done() << '\n';
}

void ScriptRunner::state(Args& a) {
    a.end();
    const engine::Time& t = game_.world().time();
    // Built as an object of its own and nested below through done(), each preference being one
    // member with an integer value.
    JsonLine prefs;
    for (const auto& [key, value] : engine::prefs().all()) prefs.add(key, std::to_string(value));
    std::vector<std::string> fresh;
    for (const engine::LogLine& line : engine::log().since(logShown_))
        fresh.push_back(jsonString(logText(line)));
    // Moved on after the lines are collected, so the next `state` starts where this one stopped
    // and does not print the same lines again.
    logShown_ = engine::log().written();
    JsonLine json;
    json.add("scene", jsonString(game_.scenes().activeScene()))
        .add("frame", std::to_string(t.frame))
        .add("gameTime", formatNumber(t.gameTime))
        .add("realTime", formatNumber(t.realTime))
        .add("timeScale", formatNumber(t.timeScale))
        .add("quitRequested", engine::formatValue(engine::app().quitRequested()))
        .add("prefs", prefs.done());
    // Keys the game plays on with that the disk has not taken yet (a held or read-only save).
    std::vector<std::string> unsaved = engine::prefs().unsaved();
    // The key is left out when everything is saved, so its presence alone tells that something is
    // not on disk. The names are quoted in place because the vector is a local copy.
    if (!unsaved.empty()) {
        for (std::string& key : unsaved) key = jsonString(key);
        json.add("unsaved", jsonList(unsaved));
    }
    json.add("log", jsonList(fresh));
    out_ << json.done() << '\n';
}

// --- Assertions ---

void ScriptRunner::assertField(Args& a) {
    std::string path(a.word("PATH"));
    Member member = parseMember(a.word("TYPE.FIELD"));
    // VALUE is the whole rest of the line, so values of several words need no quoting.
    check(fieldIs(path, member, std::string(a.text("VALUE"))));
}

void ScriptRunner::assertActive(Args& a) {
    std::string path(a.word("PATH"));
    bool want = parseBool(a.word("true or false"));
    a.end();
    check(activeIs(path, want));
}

void ScriptRunner::assertPref(Args& a) {
    std::string key(a.word("KEY"));
    int want = parseInt(a.word("N"));
    a.end();
    int actual = engine::prefs().getInt(key);
    // Thrown directly rather than through check(): no path is resolved here, so there is no
    // NotFound to turn into a reason.
    if (actual != want)
        throw CheckFailed("preference " + jsonString(key) + " is " + std::to_string(actual) +
                          ", expected " + std::to_string(want));
}

// An empty TEXT is refused as missing, since an empty string is part of any line and the check
// would say nothing.
void ScriptRunner::assertLog(Args& a) { check(logHas(std::string(a.text("TEXT")))); }

void ScriptRunner::assertScene(Args& a) {
    std::string_view name = a.word("NAME");
    a.end();
    check(sceneIs(game_.scenes(), name));
}

void ScriptRunner::assertTimescale(Args& a) {
    float x = parseFloat(a.word("X"));
    a.end();
    check(timeScaleIs(game_.world(), x));
}

void ScriptRunner::assertText(Args& a) {
    std::string path(a.word("PATH"));
    // No name is passed to text(), so TEXT may be left out, and the check is then that the Text
    // shows an empty string. Blanks around TEXT are trimmed while the shown string is compared as
    // it is.
    std::string want(a.text());
    check([&]() -> std::optional<std::string> {
        const SceneObject& o = *resolvePath(path);
        Ref<engine::Text> text = o.getComponent<engine::Text>();
        // A missing Text is a reason, so it ends as a failed check and not as a bad line.
        if (!text) return "'" + o.path() + "' has no Text";
        if (text->textUtf8() == want) return std::nullopt;
        return "'" + o.path() + "' shows " + jsonString(text->textUtf8()) + ", expected " +
               jsonString(want);
    });
}

void ScriptRunner::assertSame(Args& a) {
    std::string first(a.word("PATH"));
    std::string second(a.word("PATH"));
    a.end();
    check([&]() -> std::optional<std::string> {
        Ref<SceneObject> x = resolvePath(first);
        Ref<SceneObject> y = resolvePath(second);
        // Compares the references, not the spelling of the paths, so two ways of naming one object
        // agree and two objects that share a path do not. If either path names nothing, the check
        // fails with that reason.
        if (x == y) return std::nullopt;
        return first + " is '" + x->path() + "' but " + second + " is '" + y->path() + "'";
    });
}

void ScriptRunner::assertExists(Args& a) {
    std::string path(a.word("PATH"));
    bool want = parseBool(a.word("true or false"));
    a.end();
    check([&]() -> std::optional<std::string> {
        // NotFound is caught here because absence may be the wanted result; left to evaluate() it
        // would fail the check in both cases. A malformed path still throws BadScript and is a bad
        // line.
        std::optional<std::string> missing;
        Ref<SceneObject> o;
        try {
            o = resolvePath(path);
        } catch (const NotFound& e) {
            missing = e.what();
        }
        if (want && missing) return missing;
        // `o` is set whenever `missing` is empty, so it can be used here. The message gives the
        // full path of the object found, which helps when PATH was a search or a reference field.
        if (!want && !missing) return "'" + path + "' names '" + o->path() + "'";
        return std::nullopt;
    });
}

}  // namespace client
