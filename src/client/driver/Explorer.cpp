#include "client/driver/Explorer.h"

#include <cstdio>
#include <ostream>
#include <cctype>
#include <string_view>
#include <stdexcept>

#include "GameKeys.h"
#include "client/driver/Paths.h"
#include "level/Manager.h"
#include "platform/app/App.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/HitTest.h"
#include "platform/ui/RectLayout.h"
#include "platform/vehicle/DrivingControls.h"

namespace client {

using engine::Ref;
using engine::SceneObject;

namespace {

// The window the explorer's clicks are aimed in.
constexpr int kWindowW = 1280, kWindowH = 720;
// Frames between two looks at the game while nothing is done.
constexpr long kLook = 30;
// A primary button (the way forward in its panel) is this many times likelier to be pressed, so
// that runs get deep into the game rather than circling in the first menus.
constexpr int kPrimaryWeight = 4;
// Leaving the game ends the run rather than exploring it: the exit dialog's yes is not pressed.
constexpr std::string_view kQuitOp = "YesExit";

// Whether a log error names a destroyed object or a missing reference (the engine's fault lines):
// "destroyed ", "empty reference", "no component type named", "has no operation", or
// "no TYPE on '" with the word "no" on its own. Read in one pass, whatever the line holds.
bool isFault(std::string_view text) {
    for (std::string_view s : {"destroyed ", "empty reference", "no component type named",
                               "has no operation"})
        if (text.find(s) != std::string_view::npos) return true;
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto isTypeChar = [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
    };
    for (std::size_t at = text.find("no "); at != std::string_view::npos;
         at = text.find("no ", at + 1)) {
        if (at > 0 && isWord(text[at - 1])) continue;
        std::size_t end = at + 3;
        while (end < text.size() && isTypeChar(text[end])) ++end;
        if (end > at + 3 && text.substr(end).starts_with(" on '")) return true;
    }
    return false;
}

std::string fixed1(double v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

bool frozen(const Ref<SceneObject>& bus) {
    const SceneObject* o = bus.tryGet();
    const Ref<engine::Rigidbody> body =
        o ? o->getComponent<engine::Rigidbody>() : Ref<engine::Rigidbody>{};
    return !o || !o->activeInHierarchy() || !body || body->isKinematic;
}

}  // namespace

Explorer::Explorer(Game& game, std::uint64_t seed, std::string adFill)
    : game_(game),
      seed_(seed),
      adFill_(std::move(adFill)),
      rng_(seed),
      runner_(game, scriptOut_, scriptErr_),
      logSeen_(engine::log().written()) {}

std::vector<Explorer::Press> Explorer::pressable() const {
    std::vector<Press> out;
    for (const engine::UiElement& e : engine::layoutUi(kWindowW, kWindowH)) {
        const Ref<engine::Button> button = e.object->getComponent<engine::Button>();
        if (!button || button->op == kQuitOp) continue;
        const engine::ScreenRect& r = e.rect;
        const engine::Vec3 centre{r.x + r.width / 2, r.y + r.height / 2, 0};
        if (engine::buttonAt(centre, kWindowW, kWindowH) != button) continue;
        // A replayed `click PATH` must reach this very button, not a namesake before it.
        const std::string path = e.object->path();
        try {
            if (resolvePath(path) != e.object) continue;
        } catch (const std::exception&) {
            continue;
        }
        out.push_back({path, button->primary});
    }
    return out;
}

std::string Explorer::newFault() {
    // The lines written since the last look, as far as the log still keeps them.
    const std::span<const engine::LogLine> lines = engine::log().since(logSeen_);
    logSeen_ = engine::log().written();
    for (const engine::LogLine& l : lines)
        if (l.level == engine::LogLevel::Error && isFault(l.text)) return l.text;
    return {};
}

void Explorer::perform(const std::string& line) {
    steps_.push_back(line);
    std::istringstream in(line);
    if (runner_.run(in) != kExitOk)
        throw std::logic_error("the explorer's own step failed: " + line + ": " + scriptErr_.str());
}

void Explorer::wait(long frames) {
    frames_ += frames;
    long total = frames;
    if (!steps_.empty() && steps_.back().starts_with("frames ")) {
        total += std::stol(steps_.back().substr(7));
        steps_.pop_back();
    }
    steps_.push_back("frames " + std::to_string(total));
    std::istringstream in("frames " + std::to_string(frames));
    runner_.run(in);
}

void Explorer::act(bool drivable, const std::vector<Press>& presses) {
    if (autopilotUntil_ >= 0) {
        if (frames_ < autopilotUntil_) return;
        perform("autopilot off");
        autopilotUntil_ = -1;
    }
    // With nothing to press or drive the back key could still lead out, but a player on a
    // touch screen need not know that: the explorer waits, so that the dead end shows.
    if (presses.empty() && !drivable) return;
    if (chance(0.06)) {
        perform("key back");
        return;
    }
    if (!presses.empty() && (!drivable || chance(0.35))) {
        int total = 0;
        for (const Press& p : presses) total += p.primary ? kPrimaryWeight : 1;
        int k = pick(total);
        for (const Press& p : presses) {
            k -= p.primary ? kPrimaryWeight : 1;
            if (k < 0) {
                perform("click " + p.path);
                return;
            }
        }
    }
    if (!drivable) return;
    // Rarely enough that a countdown or the fuel can run out under the explorer's own driving.
    if (chance(0.04)) {
        perform("autopilot on");
        autopilotUntil_ = frames_ + game_.framesFor(10 + pick(50));
        return;
    }
    perform("drive " + fixed1(pick(11) / 10.0) + " " + fixed1((pick(21) - 10) / 10.0));
    perform(std::string("brake ") + (chance(0.15) ? "1" : "0"));
}

ExitStatus Explorer::run(double seconds, std::ostream& out) {
    // Seeds open different stretches of the game: the levels up to 1 + seed % 10, and coins
    // for the garage on every other ten.
    perform("prefs set " + std::string(keys::kSavedLevel) + " " + std::to_string(seed_ % 10));
    perform("prefs set " + std::string(keys::kTotalMoney) + " " +
            std::to_string(seed_ / 10 % 2 * 5000));
    const long end = game_.framesFor(seconds);
    const long deadEndFrames = game_.framesFor(kDeadEndAfter);
    long stuckSince = -1;
    // Frames with the driving controls shown over a frozen bus, since the bus last moved. The
    // game holds the bus for boarding and cut scenes with its controls hidden, so time at the
    // wheel of a frozen bus adds up even across pauses, until the bus is free or replaced.
    long frozenAtTheWheel = 0;
    Ref<SceneObject> lastBus;
    while (frames_ < end) {
        if (engine::app().quitRequested()) break;
        const std::vector<Press> presses = pressable();
        const bool controls = engine::DrivingControls::shown();
        const Ref<SceneObject> bus = findPlayerBus();
        const bool busFrozen = frozen(bus);
        const bool drivable = controls && !busFrozen;
        if (!presses.empty() || drivable) {
            stuckSince = -1;
        } else if (stuckSince < 0) {
            stuckSince = frames_;
        } else if (frames_ - stuckSince >= deadEndFrames) {
            report(out, "dead end: for " + fixed1(kDeadEndAfter) +
                            " s nothing took a click and the bus could not be driven");
            return kExitCheckFailed;
        }
        if (!busFrozen || bus != lastBus) frozenAtTheWheel = 0;
        lastBus = bus;
        if (frozenAtTheWheel >= deadEndFrames) {
            report(out, "dead end: the driving controls were shown over a frozen bus for " +
                            fixed1(kDeadEndAfter) + " s");
            return kExitCheckFailed;
        }
        const long before = frames_;
        act(drivable, presses);
        wait(autopilotUntil_ >= 0 ? kLook : 1 + pick(kLook * 2));
        if (controls && busFrozen) frozenAtTheWheel += frames_ - before;
        if (std::string fault = newFault(); !fault.empty()) {
            report(out, "fault in the log: " + fault);
            return kExitCheckFailed;
        }
    }
    out << "explore " << seed_ << ": no dead end in " << fixed1(frames_ * game_.dt())
        << " s of play (" << steps_.size() << " steps)" << std::endl;
    return kExitOk;
}

void Explorer::report(std::ostream& out, std::string_view what) const {
    // The script below replays the run on a fresh data folder; as a file in tests/e2e it is a
    // script test, which takes its ad fill from the options line.
    out << "explore " << seed_ << ": " << what << "\n"
        << "# replay: schoolbus --headless --data-dir $(mktemp -d) --ad-fill " << adFill_
        << " --script FILE, FILE holding the lines from here on\n"
        << "# options: --ad-fill " << adFill_ << "\n";
    for (const std::string& s : steps_) out << s << "\n";
    out << "state\n";
    out.flush();
}

}  // namespace client
