// The world's frame, objects, sequences and scheduled calls (the frame order is in World.h).
//
// Index of this file
// [SECTION] The current world, its handles and small helpers used by the headers
// [SECTION] Objects and components
// [SECTION] The doors of the detail headers: scene building, moved objects
// [SECTION] Sequences and scheduled calls
// [SECTION] The frame

#include "platform/core/World.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/core/detail/TransformNotice.h"
#include "platform/core/detail/WorldBuild.h"

namespace engine {

namespace {
// Absorbs rounding in summed frame times: ten deltas of 0.1 add up to 0.9999999999999999, and
// without the slack a wait of 1 second would end a frame late.
constexpr double kTimeTolerance = 1e-9;
constexpr std::size_t kPrefetchAhead = 8;

// `o` or an object above it is destroy-requested, so it is already queued to go.
bool destroyRequestedAtOrAbove(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent().tryGet())
        if (p->isDestroyRequested()) return true;
    return false;
}

bool isBelow(const SceneObject& o, const SceneObject& ancestor) {
    // Starts at the parent, so an object does not count as below itself.
    for (const SceneObject* p = o.parent().tryGet(); p; p = p->parent().tryGet())
        if (p == &ancestor) return true;
    return false;
}
}  // namespace

// --- The current world, its handles and small helpers used by the headers ---

namespace detail {
std::string typeNameOf(std::type_index type) {
    // The registered name wins. Otherwise the demangled C++ name is cut after its last "::", so
    // "engine::Door" becomes "Door"; if demangling fails, the raw type name is used.
    if (const TypeInfo* t = registry().find(type)) return t->name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}
double currentGameTime() { return World::current_ ? World::current_->time().gameTime : 0.0; }
std::int64_t currentFrame() { return World::current_ ? World::current_->time().frame : 0; }
}  // namespace detail

std::uint32_t World::nextGeneration() {
    // One counter serves the object and component slots of every world, so a reused slot gets a
    // number that no earlier handle carries, until the 32 bits wrap.
    static std::uint32_t next = 1;
    return next++;
}

void World::noWorld() { throw std::logic_error("no world exists"); }

// Worlds nest like a stack: the newest is current, and its destructor gives the place back to the
// one before.
World::World() : previous_(current_) {
    current_ = this;
    publishHandles();
}

World::~World() {
    // Tear down without hooks: the game is over, only resources are released.
    sequences_.clear();
    // Sequences went first, while the components their frames may refer to still exist. The
    // component slots are then emptied in place, so the published table keeps its address and size
    // while component destructors run.
    scheduled_.clear();
    for (ComponentSlot& slot : components_) slot.target.reset();
    objects_.clear();
    publishHandles();
    services_.clear();
    current_ = previous_;
    if (previous_)
        previous_->publishHandles();
    else
        detail::handleTables = {};
}

void World::publishHandles() const {
    // Handles are looked up through one global table, which must describe the current world.
    // Growing or clearing either slot list can change its address or size, so each such change is
    // followed by a call to this.
    if (current_ == this)
        detail::handleTables = {objects_.data(), objects_.size(), components_.data(),
                                components_.size()};
}

void World::logFault(const Component& c, std::string_view what, std::string_view cause) const {
    log().error(c.describe() + ": " + std::string(what) + ": " + std::string(cause));
}

bool World::allowsImmediateChange(std::string_view what) const {
    // Code running in a frame or a hook may hold references to objects or be walking the lists, so
    // an immediate change is refused with a logged error and not an exception.
    if (!busy()) return true;
    log().error(std::string(what) +
                ": refused during a frame or a hook; request it for the end of the frame instead");
    return false;
}

// --- Objects and components ---

Ref<SceneObject> World::createObject(std::string name, Ref<SceneObject> parent) {
    std::uint32_t index;
    // The slot freed last is reused first. Its generation was renewed when it was freed, so
    // handles to the former occupant do not match the new one.
    if (!freeObjects_.empty()) {
        index = freeObjects_.back();
        freeObjects_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(objects_.size());
        objects_.push_back({nullptr, nextGeneration()});
        publishHandles();
    }
    // Taken only after the list has grown, since push_back may move the slots.
    ObjectSlot& slot = objects_[index];
    slot.target = std::make_unique<SceneObject>();
    SceneObject& o = *slot.target;
    o.name = std::move(name);
    o.index_ = index;
    o.generation_ = slot.generation;
    ++liveObjects_;
    if (SceneObject* p = parent.tryGet()) {
        o.parent_ = parent;
        // An object made under an inactive parent starts inactive, so components added to it wait
        // for their created hook until refreshActivity turns it on.
        o.activeInHierarchy_ = p->activeInHierarchy_;
        p->children_.push_back(o.self());
    } else {
        roots_.push_back(o.self());
    }
    return o.self();
}

Ref<Component> World::addComponent(Ref<SceneObject> objectRef, const TypeInfo& type) {
    SceneObject& o = objectRef.get();
    std::uint32_t index;
    if (!freeComponents_.empty()) {
        index = freeComponents_.back();
        freeComponents_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(components_.size());
        components_.push_back({nullptr, nextGeneration()});
        publishHandles();
    }
    ComponentSlot& slot = components_[index];
    slot.target = type.create();
    Component& c = *slot.target;
    c.object_ = objectRef;
    c.type_ = &type;
    c.index_ = index;
    c.generation_ = slot.generation;
    c.order_ = nextOrder_++;
    o.components_.push_back(c.self());
    // These lists hold raw pointers. They stay good because endOfFrameDestructions strikes dead
    // components from them before any is freed.
    notStarted_.push_back(&c);
    if (type.hasUpdate) updateList_.push_back(&c);
    if (type.hasLateUpdate) lateList_.push_back(&c);
    activityChanged_ = true;
    // During a build the created hook waits until the outermost BuildScope ends, so it can find
    // objects and components built after its own. On an inactive object neither branch runs, and
    // refreshActivity does the work on activation.
    if (building_ > 0) {
        pendingCreated_.push_back(&c);
    } else if (o.activeInHierarchy_) {
        runCreated(c);
        updateActivity(c);
    }
    return c.self();
}

void World::runCreated(Component& c) {
    if (c.created_) return;
    // Set before the hook, so that a hook which leads back here does not run itself a second time.
    c.created_ = true;
    guarded(c, "created", [&] { c.created(); });
}

void World::updateActivity(Component& c) {
    const SceneObject* o = c.object_.tryGet();
    // All five conditions must hold. Comparing the outcome with the stored flag means the
    // activated and deactivated hooks run only on a real change, however often this is called.
    bool active = o && c.enabled_ && c.created_ && o->activeInHierarchy_ && !o->destroyRequested_;
    if (active == c.active_) return;
    // Stored before the hook runs: if the hook disables the component, the nested call sees it as
    // active and can run deactivated.
    c.active_ = active;
    if (active) {
        // Tells startPass that there may be a component to start; without it the pass does
        // nothing.
        activityChanged_ = true;
        guarded(c, "activated", [&] { c.activated(); });
    } else {
        guarded(c, "deactivated", [&] { c.deactivated(); });
    }
}

void World::refreshActivity(SceneObject& o, bool parentActive) {
    bool active = parentActive && o.activeSelf_;
    // Stopping here leaves the subtree alone, which is right because its state depends on this
    // object only through this flag. If a child was switched off itself, toggling its parent
    // changes nothing below the child.
    if (active == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = active;
    // Sequences end before the deactivated hooks run, so a hook already finds them stopped.
    if (!active) cancelSequencesUnder(o);
    // Hooks may change the hierarchy: walk copies of the lists.
    std::vector<Ref<Component>> components = o.components_;
    for (const Ref<Component>& r : components) {
        Component* c = r.tryGet();
        if (!c) continue;
        // While a scene is being built, creation is left to runPendingCreated; updateActivity then
        // sees created_ still false and keeps the component inactive.
        if (active && building_ == 0) runCreated(*c);
        updateActivity(*c);
    }
    std::vector<Ref<SceneObject>> children = o.children_;
    // A child that a hook has moved elsewhere is skipped: setParent has already refreshed it under
    // its new parent.
    for (const Ref<SceneObject>& r : children)
        if (SceneObject* child = r.tryGet(); child && child->parent_ == o.self())
            refreshActivity(*child, active);
}

void World::cancelSequencesUnder(SceneObject& o) {
    // Walks up from each owner instead of down from `o`. Entries are only marked as over, so the
    // indices stay valid even when this is called from inside a sequence's step.
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        const RunningSequence& s = sequences_[i];
        if (s.over) continue;
        Component* owner = s.owner.tryGet();
        if (!owner) continue;
        // The owner's object is o or lies beneath it.
        for (const SceneObject* p = owner->object_.tryGet(); p; p = p->parent_.tryGet()) {
            if (p == &o) {
                endSequence(i);
                break;
            }
        }
    }
}

void World::destroy(Ref<SceneObject> objectRef) {
    SceneObject& o = objectRef.get();
    // A second request, or one for something under an object already going, changes nothing. In
    // the other order, a leaf queued first and then its root, the leaf's entry is dropped, because
    // the walk from the root reaches the leaf anyway and would otherwise collect and free it
    // twice.
    if (destroyRequestedAtOrAbove(o)) return;
    // A parent requested after its children replaces them in the queue.
    if (!o.children_.empty())
        std::erase_if(destroyQueue_, [&](const Ref<SceneObject>& r) {
            const SceneObject* queued = r.tryGet();
            return queued && isBelow(*queued, o);
        });
    markDestroyed(o);
    destroyQueue_.push_back(objectRef);
}

// A destroy-requested object moved in the hierarchy still goes, once: it is a queued root exactly
// when nothing above it is destroy-requested.
void World::requeueMoved(SceneObject& o) {
    // Taking the old entry out first keeps an object that was already queued from being listed
    // twice.
    std::erase(destroyQueue_, o.self());
    const SceneObject* p = o.parent_.tryGet();
    if (!p || !destroyRequestedAtOrAbove(*p)) destroyQueue_.push_back(o.self());
}

void World::markDestroyed(SceneObject& o) {
    cancelSequencesUnder(o);
    std::vector<SceneObject*> stack{&o};
    while (!stack.empty()) {
        SceneObject* s = stack.back();
        stack.pop_back();
        // Flagged before its components are updated, since this flag is what makes updateActivity
        // switch them off and run their deactivated hooks. The objects themselves live on until
        // endOfFrameDestructions.
        s->destroyRequested_ = true;
        for (const Ref<Component>& r : s->components_)
            if (Component* c = r.tryGet()) updateActivity(*c);
        for (const Ref<SceneObject>& child : s->children_)
            if (SceneObject* p = child.tryGet()) stack.push_back(p);
    }
}

void World::destroyNow(Ref<SceneObject> objectRef) {
    if (!objectRef || !allowsImmediateChange("destroyNow of '" + objectRef->path() + "'")) return;
    // The whole queue is carried out, so destructions requested earlier and still waiting happen
    // now as well.
    destroy(objectRef);
    endOfFrameDestructions();
}

void World::endOfFrameDestructions() {
    BusyScope busy(*this);
    // Destroyed hooks may request more destructions: run until the queue is empty.
    while (!destroyQueue_.empty()) {
        // The queue is swapped out, so requests made by the hooks below gather in an empty one and
        // are handled in the next round.
        std::vector<Ref<SceneObject>> queue;
        queue.swap(destroyQueue_);
        std::vector<SceneObject*> doomed;
        for (const Ref<SceneObject>& r : queue) {
            SceneObject* root = r.tryGet();
            if (!root) continue;  // freed already, in an earlier round
            std::vector<SceneObject*> stack{root};
            while (!stack.empty()) {
                SceneObject* s = stack.back();
                stack.pop_back();
                doomed.push_back(s);
                // Pushed in reverse so that they pop in scene order: an object comes before its
                // children, and the first child with all beneath it before the second.
                for (auto it = s->children_.rbegin(); it != s->children_.rend(); ++it)
                    if (SceneObject* p = it->tryGet()) stack.push_back(p);
            }
        }
        // All destroyed hooks of the round run before anything is freed, so a hook can still reach
        // the other objects that are going. A component that never had its created hook gets no
        // destroyed hook either.
        for (SceneObject* s : doomed)
            for (const Ref<Component>& r : s->components_)
                if (Component* c = r.tryGet(); c && c->created_)
                    guarded(*c, "destroyed", [&] { c->destroyed(); });
        // Marking first lets each list be cleared in one sweep, and the sweeps must come before
        // freeObject, or the lists would keep pointers to freed components.
        for (SceneObject* s : doomed)
            for (const Ref<Component>& r : s->components_)
                if (Component* c = r.tryGet()) c->dead_ = true;
        auto dead = [](Component* c) { return c->dead_; };
        std::erase_if(notStarted_, dead);
        std::erase_if(updateList_, dead);
        std::erase_if(lateList_, dead);
        std::erase_if(pendingCreated_, dead);
        // Unlinking is a loop of its own because it looks up parents, which may be going too and
        // must still exist here.
        for (SceneObject* s : doomed) {
            if (SceneObject* parent = s->parent_.tryGet()) {
                std::erase(parent->children_, s->self());
            } else {
                std::erase(roots_, s->self());
            }
        }
        for (SceneObject* s : doomed) freeObject(*s);
    }
    // Ended sequences whose owner has just been freed are released now; other ended ones stay
    // until the next sequencePass.
    removeEndedSequences([](const RunningSequence& s) { return !s.owner; });
}

void World::freeObject(SceneObject& o) {
    for (const Ref<Component>& r : o.components_) {
        ComponentSlot& slot = components_[r.index()];
        // A different generation means the slot no longer belongs to this component, so it is left
        // alone.
        if (slot.generation != r.generation()) continue;
        slot.target.reset();
        // From here on handles to the old component are stale. The new number must be in place
        // before the index is offered for reuse.
        slot.generation = nextGeneration();
        freeComponents_.push_back(r.index());
    }
    std::uint32_t index = o.index_;
    ObjectSlot& slot = objects_[index];
    slot.target.reset();
    slot.generation = nextGeneration();
    freeObjects_.push_back(index);
    --liveObjects_;
}

Ref<SceneObject> World::sceneMarker() const {
    // The first root in scene order that is not kept across loads; the handle is empty when there
    // is none.
    for (const Ref<SceneObject>& r : roots_)
        if (const SceneObject* o = r.tryGet(); o && !o->persistent()) return r;
    return {};
}

Ref<SceneObject> World::find(std::string_view name) const {
    // Reversed so that roots, and children below, are visited in scene order, each object before
    // its children.
    std::vector<Ref<SceneObject>> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Ref<SceneObject> r = stack.back();
        stack.pop_back();
        const SceneObject* o = r.tryGet();
        // An inactive or going object hides everything beneath it as well.
        if (!o || !o->activeInHierarchy_ || o->destroyRequested_) continue;
        if (o->name == name) return r;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    return {};
}

Ref<SceneObject> World::findPath(std::string_view path) const {
    Ref<SceneObject> current;
    std::size_t start = 0;
    // "Canvas/FailPanel" looks for "Canvas" among the roots, then moves start to 7 and looks for
    // "FailPanel" among its children. Unlike find, this also returns inactive objects. With <=, a
    // trailing slash still yields one last empty part, which matches only a child with an empty
    // name.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        Ref<SceneObject> next;
        if (!current) {
            for (const Ref<SceneObject>& r : roots_)
                if (const SceneObject* o = r.tryGet();
                    o && o->name == part && !o->destroyRequested_) {
                    next = r;
                    break;
                }
        } else {
            next = current->findChild(part);
        }
        if (!next) return {};
        current = next;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return current;
}

void World::runPendingCreated() {
    std::vector<Component*> pending;
    // Swapped out first, so a hook that builds something in a BuildScope of its own fills and runs
    // a separate list.
    pending.swap(pendingCreated_);
    for (Component* c : pending) {
        const SceneObject* o = c->object_.tryGet();
        // Skipped components are not lost: refreshActivity runs their created hook if their object
        // becomes active later.
        if (!o || !o->activeInHierarchy_ || o->destroyRequested_) continue;
        runCreated(*c);
        updateActivity(*c);
    }
}

// --- The doors of the detail headers: scene building, moved objects ---

namespace detail {
BuildScope::BuildScope(World& w) : world_(w) { ++world_.building_; }
BuildScope::~BuildScope() {
    // Scopes may nest; only the end of the outermost one runs the created hooks held back
    // meanwhile.
    if (--world_.building_ == 0) world_.runPendingCreated();
}
void destroyNow(World& w, Ref<SceneObject> object) { w.destroyNow(object); }
bool allowsImmediateChange(const World& w, std::string_view what) {
    return w.allowsImmediateChange(what);
}
void watchTransform(SceneObject& o) { o.transformWatched_ = true; }
void takeMovedObjects(World& w, std::vector<Ref<SceneObject>>& into) { w.takeMovedObjects(into); }
}  // namespace detail

void World::takeMovedObjects(std::vector<Ref<SceneObject>>& into) {
    // The two lists trade buffers, so the caller's old capacity is used again for the next moves.
    // It is emptied first, or its old entries would count as newly moved.
    into.clear();
    into.swap(movedObjects_);
    for (const Ref<SceneObject>& r : into)
        if (SceneObject* o = r.tryGet()) o->transformNoticed_ = false;
}

// --- Sequences and scheduled calls ---

void World::startSequence(Component& owner, Sequence sequence, std::string_view name) {
    const SceneObject& o = owner.object();
    // Returning destroys `sequence` and with it the frame. Since a sequence is suspended on
    // creation, none of its body has run.
    if (!o.activeInHierarchy_ || o.destroyRequested_) {
        logFault(owner, "sequence " + std::string(name), "cannot start: the object is inactive");
        return;
    }
    if (!sequence.valid()) return;
    // The raw handle stays good while the Sequence is moved into the list and the list grows,
    // because the coroutine frame itself does not move.
    Sequence::Handle handle = sequence.handle();
    const std::size_t i = sequences_.size();
    sequences_.push_back({std::move(sequence), owner.self(), std::string(name), false});
    // waits_ runs parallel to sequences_, index by index, so that sequencePass can check the waits
    // without touching the coroutine frames.
    waits_.push_back({});
    stepSequence(owner, handle);
    afterStep(i);
}

// Sequences are removed only at the end of a pass or of the destructions, never during a step, so
// `i` still names the sequence after its step (which may have started others and moved the list).
void World::afterStep(std::size_t i) {
    const RunningSequence& s = sequences_[i];
    // The step may have ended its own sequence, through stopSequence or by destroying its object;
    // its wait must then stay at infinity.
    if (s.over) return;
    if (s.sequence.done())
        endSequence(i);
    else
        waits_[i] = s.sequence.wait();
}

void World::endSequence(std::size_t i) {
    RunningSequence& s = sequences_[i];
    if (s.over) return;
    // Only marked, because the sequence may be the one now running, and a coroutine can be
    // destroyed only while suspended. The infinite wait makes sequencePass pass it by until it is
    // removed.
    s.over = true;
    waits_[i].until = std::numeric_limits<double>::infinity();
    sequenceEnded_ = true;
}

// Removes the ended sequences that `pred` names, keeping the others in start order.
template <class Pred>
void World::removeEndedSequences(Pred pred) {
    if (!sequenceEnded_) return;
    sequenceEnded_ = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].over && pred(sequences_[i])) continue;
        // Ended entries that `pred` keeps set the flag again, so a later call still looks for
        // them.
        sequenceEnded_ = sequenceEnded_ || sequences_[i].over;
        if (kept != i) {
            // With A, B, C and B ended, C moves into slot 1 and both lists shrink to 2. The move
            // assignment destroys the frame the slot held before.
            sequences_[kept] = std::move(sequences_[i]);
            waits_[kept] = waits_[i];
        }
        ++kept;
    }
    sequences_.resize(kept);
    waits_.resize(kept);
}

void World::stepSequence(Component& owner, Sequence::Handle handle) {
    // What a step throws is logged here and goes no further. The coroutine is then done, so the
    // afterStep that follows ends it.
    BusyScope busy(*this);
    // The label is built only when a step fails: resuming a sequence allocates nothing.
    try {
        Sequence::step(handle);
    } catch (const std::exception& e) {
        logFault(owner, sequenceLabel(handle), e.what());
    } catch (...) {
        logFault(owner, sequenceLabel(handle), "unknown error");
    }
}

// Looked up after the step by the coroutine, which never moves: the step may have started other
// sequences, and growing the list moves every entry, names included.
std::string World::sequenceLabel(Sequence::Handle handle) const {
    for (const RunningSequence& s : sequences_)
        if (s.sequence.handle() == handle && !s.name.empty()) return "sequence " + s.name;
    return "sequence";
}

void World::stopSequence(Component& owner, std::string_view name) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        const RunningSequence& s = sequences_[i];
        // An empty name ends every sequence of the owner. One that stops itself still runs on to
        // its next wait, because it is only marked.
        if (s.owner == owner.self() && (name.empty() || s.name == name)) endSequence(i);
    }
}

bool World::sequenceRunning(const Component& owner, std::string_view name) const {
    for (const RunningSequence& s : sequences_)
        if (!s.over && s.owner == owner.self() && s.name == name) return true;
    return false;
}

bool World::finishSequence(Component& owner, std::string_view name) {
    auto find = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < sequences_.size(); ++i)
            if (!sequences_[i].over && sequences_[i].owner == owner.self() &&
                sequences_[i].name == name)
                return i;
        return std::nullopt;
    };
    if (!find()) return false;
    // A sequence that never ends (a loop of waits) is left running after this many steps.
    constexpr int kMaxSteps = 10000;
    for (int n = 0; n < kMaxSteps; ++n) {
        // Looked up again before each step, since a step may end the sequence or move the list. If
        // several share the name they are run out one after another, in start order, within the
        // same limit of steps.
        const std::optional<std::size_t> i = find();
        // A step that pauses the game or deactivates the object stops the hurrying; a sequence not
        // ended by that goes on in time. The result is still true, as there was one to finish.
        if (!i || time_.timeScale == 0 || !owner.object().activeInHierarchy_) return true;
        stepSequence(owner, sequences_[*i].sequence.handle());
        afterStep(*i);
    }
    log().error(owner.describe() + ": sequence " + std::string(name) + " still runs after " +
                std::to_string(kMaxSteps) + " steps at once; left to run in time");
    return true;
}

std::size_t World::runningSequences() const {
    std::size_t n = 0;
    for (const RunningSequence& s : sequences_) n += s.over ? 0 : 1;
    return n;
}

void World::invoke(Ref<Component> target, std::string_view op, double delay) {
    invoke(target, op, delay, Value{});
}

void World::invoke(Ref<Component> target, std::string_view op, double delay, Value argument) {
    Component& c = target.get();
    // Resolved now and not when due, so a wrong name is reported by the call that used it.
    const OpInfo* info = c.type().findOp(op);
    if (!info) {
        logFault(c, "invoke", "no operation named '" + std::string(op) + "'");
        return;
    }
    // Due in game time, so at time scale 0 the call waits.
    scheduled_.push_back({target, info, std::move(argument), time_.gameTime + delay});
}

void World::scheduledPass() {
    int ran = 0;
    // The size is read anew each time, so a call scheduled with no delay by another call runs in
    // this same pass. The limit below stops calls that keep scheduling each other; those left keep
    // their op and stay listed.
    for (std::size_t i = 0; i < scheduled_.size(); ++i) {
        ScheduledCall& call = scheduled_[i];
        if (!call.op) continue;
        // Only a destroyed target drops its call; an inactive one still gets it.
        Component* target = call.target.tryGet();
        if (!target) {
            call.op = nullptr;  // target destroyed: dropped
            continue;
        }
        if (time_.gameTime + kTimeTolerance < call.due) continue;
        if (++ran > kMaxScheduledCallsPerPass) {
            log().error("scheduled calls: more than " + std::to_string(kMaxScheduledCallsPerPass) +
                        " in one frame; the rest wait for the next frame");
            break;
        }
        // Everything needed is taken out of the entry first, because the operation may schedule
        // more calls and move the list under `call`. The cleared op also means a call that fails
        // is not tried again.
        const OpInfo* op = std::exchange(call.op, nullptr);
        Value argument = std::move(call.argument);
        guarded(*target, "scheduled call " + op->name, [&] { op->call(*target, argument); });
    }
    std::erase_if(scheduled_, [](const ScheduledCall& c) { return c.op == nullptr; });
}

// A wait that began in this frame (a wait of 0 started before the pass) ends in the next at the
// earliest; sequences started during the pass lie past `n` and wait for the next frame too.
void World::sequencePass() {
    const double now = time_.gameTime + kTimeTolerance;
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SequenceWait& wait = waits_[i];
        // A wait of 0 begun in frame 10 has its time reached at once, but 10 <= 10 holds it back;
        // frame 11 resumes it.
        if (now < wait.until || time_.frame <= wait.frame) continue;
        const RunningSequence& s = sequences_[i];
        Component* owner = s.owner.tryGet();
        if (!owner) {
            endSequence(i);
            continue;
        }
        stepSequence(*owner, s.sequence.handle());  // may grow the list: `s` is not used after
        afterStep(i);
    }
    removeEndedSequences([](const RunningSequence&) { return true; });
}

void World::sendTriggerEntered(Ref<SceneObject> receiver, Ref<SceneObject> other) {
    SceneObject* o = receiver.tryGet();
    if (!o || !o->activeInHierarchy_ || o->destroyRequested_) return;
    // Copied because a hook may add components to the object. Disabled components are told too:
    // only the created hook must have run.
    std::vector<Ref<Component>> components = o->components_;
    for (const Ref<Component>& r : components)
        if (Component* c = r.tryGet(); c && c->created_)
            guarded(*c, "trigger entered", [&] { c->triggerEntered(other); });
}

// --- The frame ---

void World::frame(double realDelta) {
    // A negative delta counts as 0, and a long stall is cut to the maximum, so game time does not
    // leap after it.
    double real = std::clamp(realDelta, 0.0, static_cast<double>(kMaxRealDelta));
    ++time_.frame;
    time_.realDeltaTime = static_cast<float>(real);
    time_.deltaTime = static_cast<float>(real * time_.timeScale);
    time_.gameTime += real * time_.timeScale;
    time_.realTime += real;
    log().setClock(time_.frame, time_.gameTime);

    {
        BusyScope busy(*this);
        // Starting comes before the updates, so a component is started and first updated in the
        // same frame. One that a later pass adds is started in the next frame.
        startPass();
        fixedSteps(real * time_.timeScale);
        for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->beforeUpdate();
        updatePass();
        scheduledPass();
        sequencePass();
        latePass();
    }
    endOfFrame();
}

void World::startPass() {
    // A started hook may add or activate components, so this repeats until no change is left and
    // those start in this frame too. Inactive ones stay in notStarted_.
    while (activityChanged_) {
        activityChanged_ = false;
        std::vector<Component*> ready;
        for (Component* c : notStarted_)
            if (c->active_ && !c->started_) ready.push_back(c);
        for (Component* c : ready) {
            if (!c->active_ || c->started_ || c->dead_) continue;  // an earlier start changed it
            c->started_ = true;
            guarded(*c, "started", [&] { c->started(); });
        }
        std::erase_if(notStarted_, [](Component* c) { return c->started_; });
        if (ready.empty()) break;
    }
}

void World::fixedSteps(double scaledDelta) {
    if (scaledDelta <= 0) return;
    fixedAccumulator_ += scaledDelta;
    int steps = 0;
    // Whole steps are taken and the rest is carried over: with a step of 0.02, say, 0.05 saved up
    // gives two steps and leaves 0.01.
    while (fixedAccumulator_ + kTimeTolerance >= kFixedStep) {
        if (++steps > kMaxFixedStepsPerFrame) {
            log().warning("physics: more than " + std::to_string(kMaxFixedStepsPerFrame) +
                          " fixed steps in one frame; time dropped");
            // Dropping the backlog keeps one slow frame from burdening the next with still more
            // steps; physics then lags behind game time by what was dropped.
            fixedAccumulator_ = 0;
            break;
        }
        for (const auto& s : services_) s->fixedStep(kFixedStep);
        fixedAccumulator_ -= kFixedStep;
    }
}

// The list may grow during the pass (components added by a hook): it is read by index.
template <class Hook>
void World::everyFramePass(const std::vector<Component*>& list, std::string_view what, Hook hook) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Components lie apart in memory: the one a few places on is fetched while this one runs.
        if (i + kPrefetchAhead < list.size()) __builtin_prefetch(list[i + kPrefetchAhead]);
        Component* c = list[i];
        // Components that joined during the pass are reached but not yet started, so their first
        // call comes in the next frame.
        if (c->active_ && c->started_) guarded(*c, what, [&] { hook(*c); });
    }
}

void World::updatePass() {
    everyFramePass(updateList_, "update", [](Component& c) { c.update(); });
}

void World::latePass() {
    everyFramePass(lateList_, "late update", [](Component& c) { c.lateUpdate(); });
}

void World::endOfFrame() {
    // Destructions come first, so the services find this frame's requested objects already gone.
    endOfFrameDestructions();
    // Not busy: a scene load switches here, with destroyNow.
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->endOfFrame();
}

}  // namespace engine
