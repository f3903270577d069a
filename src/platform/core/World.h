#pragma once
// The world: every scene object and component, the clock, the timed sequences and the calls
// scheduled by name, run in one fixed frame order:
//
//   1. start pass     started() for components whose object is active, in scene order; those
//                     activated during the pass start in the same pass, after those waiting
//   2. physics        fixed steps of 1/50 s of scaled time (services' fixedStep), triggers
//   3. update pass    update()
//   4. scheduled      calls that are due, in the order they were scheduled
//   5. sequences      those whose wait has ended, in the order they were started
//   6. late pass      lateUpdate() (cameras follow), then the client draws
//   7. end of frame   requested destructions take effect, then services' endOfFrame (scene loads)
//
// Passes 1 to 6, the destructions and every hook or sequence step make the world busy(): what
// they walk must not be freed under them, so the changes that take effect at once (the scene
// loader's, in platform/core/detail/WorldBuild.h) are refused then.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"

namespace engine {

class SceneObject;
class Component;
class World;

namespace detail {
class BuildScope;
void destroyNow(World& w, Ref<SceneObject> object);
bool allowsImmediateChange(const World& w, std::string_view what);
void takeMovedObjects(World& w, std::vector<Ref<SceneObject>>& into);
}  // namespace detail

struct Time {
    double gameTime = 0;      // sum of scaled frame deltas
    double realTime = 0;      // sum of real frame deltas
    float deltaTime = 0;      // this frame's scaled delta
    float realDeltaTime = 0;  // this frame's real delta, clamped to kMaxRealDelta
    float timeScale = 1;
    std::int64_t frame = 0;  // frames run so far; the current frame's number during a frame
};

// Engine services (physics, scene loading, ...) that take part in the frame.
class Service {
public:
    virtual ~Service() = default;
    virtual void fixedStep(float dt) { (void)dt; }
    virtual void beforeUpdate() {}  // after physics, before the every-frame pass
    virtual void endOfFrame() {}
};

class World {
public:
    static constexpr float kMaxRealDelta = 0.1f;
    static constexpr float kFixedStep = 1.0f / 50.0f;
    static constexpr int kMaxFixedStepsPerFrame = 10;
    static constexpr int kMaxScheduledCallsPerPass = 10000;

    World();  // becomes the current world
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    static World& current() {
        if (!current_) noWorld();
        return *current_;
    }

    // --- Objects and components ---
    Ref<SceneObject> createObject(std::string name, Ref<SceneObject> parent = {});
    Ref<Component> addComponent(Ref<SceneObject> object, const TypeInfo& type);
    void destroy(Ref<SceneObject> object);  // takes effect at the end of the frame
    const std::vector<Ref<SceneObject>>& roots() const { return roots_; }
    // The first root of the loaded scene (not a persistent one): once it is gone, another scene
    // has replaced it.
    Ref<SceneObject> sceneMarker() const;
    Ref<SceneObject> find(std::string_view name) const;      // first active object by name
    Ref<SceneObject> findPath(std::string_view path) const;  // "Canvas/FailPanel", inactive too
    std::size_t objectCount() const { return liveObjects_; }

    // --- Time ---
    const Time& time() const { return time_; }
    float timeScale() const { return time_.timeScale; }
    void setTimeScale(float scale) { time_.timeScale = scale; }
    float deltaTime() const { return time_.deltaTime; }
    // Runs one frame whose real duration is realDelta seconds.
    void frame(double realDelta);
    // What the next frames' timing depends on: the game time (waits compare against it) and the
    // physics accumulator's remainder (which frames take a fixed step). A replay starts its run
    // from the clock the run started with.
    struct Clock {
        double gameTime = 0;
        double fixedAccumulator = 0;
    };
    Clock clock() const { return {time_.gameTime, fixedAccumulator_}; }
    void setClock(Clock clock) {
        time_.gameTime = clock.gameTime;
        fixedAccumulator_ = clock.fixedAccumulator;
    }

    // --- Calls scheduled by name ---
    void invoke(Ref<Component> target, std::string_view op, double delay);
    void invoke(Ref<Component> target, std::string_view op, double delay, Value argument);

    // --- Timed sequences (usually through Component::startSequence) ---
    void startSequence(Component& owner, Sequence sequence, std::string_view name);
    void stopSequence(Component& owner, std::string_view name);
    bool sequenceRunning(const Component& owner, std::string_view name) const;
    // Runs the rest of the owner's sequence of that name at once: step after step in order, each
    // wait taken as over, so that what it leaves is what its end would leave. Stops early, the
    // sequence waiting on as usual, when a step stops the game's time (a panel that waits for the
    // player) or ends the owner's object; false when no such sequence runs.
    bool finishSequence(Component& owner, std::string_view name);
    std::size_t runningSequences() const;

    // --- Services ---
    // The first service that is an S, or null. Components ask on every call (a rigid body for
    // the physics), so each answer is kept until a service is added.
    template <class S>
    S* service() const {
        for (const auto& [type, found] : serviceAnswers_)
            if (type == &typeid(S)) return static_cast<S*>(found);
        S* found = nullptr;
        for (const auto& s : services_)
            if ((found = dynamic_cast<S*>(s.get()))) break;
        serviceAnswers_.push_back({&typeid(S), found});
        return found;
    }
    template <class S, class... Args>
    S& addService(Args&&... args) {
        services_.push_back(std::make_unique<S>(std::forward<Args>(args)...));
        serviceAnswers_.clear();
        return static_cast<S&>(*services_.back());
    }

    // A frame's passes, the destructions, a hook or a sequence step is running.
    bool busy() const { return busy_ > 0; }

    // Delivers a trigger entry to every component of `receiver`.
    void sendTriggerEntered(Ref<SceneObject> receiver, Ref<SceneObject> other);

    // Runs `fn` as a guarded call on behalf of a component: a fault is logged with the component,
    // what was running and the cause, and the caller goes on.
    template <class F>
    bool guarded(const Component& c, std::string_view what, F&& fn);

private:
    friend class SceneObject;
    friend class Component;
    friend class detail::BuildScope;
    friend void detail::destroyNow(World& w, Ref<SceneObject> object);
    friend bool detail::allowsImmediateChange(const World& w, std::string_view what);
    friend void detail::takeMovedObjects(World& w, std::vector<Ref<SceneObject>>& into);
    friend double detail::currentGameTime();
    friend std::int64_t detail::currentFrame();
    // Generations come from one counter for the whole process, so that a handle kept past the
    // end of its world (a static instance) never resolves to an object of a later world.
    static std::uint32_t nextGeneration();
    [[noreturn]] static void noWorld();
    // Read inline: every component's world() and deltaTime() go through it.
    static inline World* current_ = nullptr;
    using ObjectSlot = detail::HandleSlot<SceneObject>;
    using ComponentSlot = detail::HandleSlot<Component>;
    class BusyScope {
    public:
        explicit BusyScope(World& w) : world_(w) { ++world_.busy_; }
        ~BusyScope() { --world_.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        World& world_;
    };
    struct RunningSequence {
        Sequence sequence;
        Ref<Component> owner;
        std::string name;
        bool over = false;  // cancelled or done: removed at the end of the sequence pass
    };
    struct ScheduledCall {
        Ref<Component> target;
        const OpInfo* op;
        Value argument;
        double due;
    };

    void publishHandles() const;  // for Ref, when this is the current world
    bool allowsImmediateChange(std::string_view what) const;
    void destroyNow(Ref<SceneObject> object);
    void takeMovedObjects(std::vector<Ref<SceneObject>>& into);
    void logFault(const Component& c, std::string_view what, std::string_view cause) const;
    void stepSequence(Component& owner, Sequence::Handle handle);
    void afterStep(std::size_t i);
    void endSequence(std::size_t i);
    template <class Pred>
    void removeEndedSequences(Pred pred);
    std::string sequenceLabel(Sequence::Handle handle) const;
    void refreshActivity(SceneObject& o, bool parentActive);
    void runCreated(Component& c);
    void updateActivity(Component& c);
    void cancelSequencesUnder(SceneObject& o);
    void markDestroyed(SceneObject& o);
    void requeueMoved(SceneObject& o);
    void endOfFrameDestructions();
    void freeObject(SceneObject& o);
    void startPass();
    void fixedSteps(double scaledDelta);
    void updatePass();
    template <class Hook>
    void everyFramePass(const std::vector<Component*>& list, std::string_view what, Hook hook);
    void scheduledPass();
    void sequencePass();
    void latePass();
    void endOfFrame();
    void runPendingCreated();

    Time time_;
    double fixedAccumulator_ = 0;
    std::vector<ObjectSlot> objects_;
    std::vector<std::uint32_t> freeObjects_;
    std::vector<ComponentSlot> components_;
    std::vector<std::uint32_t> freeComponents_;
    std::vector<Ref<SceneObject>> roots_;
    std::size_t liveObjects_ = 0;
    std::uint64_t nextOrder_ = 0;

    std::vector<Component*> notStarted_;      // creation order
    std::vector<Component*> updateList_;      // components with update(), creation order
    std::vector<Component*> lateList_;        // components with lateUpdate()
    std::vector<Component*> pendingCreated_;  // added inside a build scope
    bool activityChanged_ = true;             // something may have become startable
    int building_ = 0;

    // The sequences in start order, and beside them, packed, what each waits for (an ended one
    // waits forever): a frame reads the waits and touches only the sequences whose wait ends.
    std::vector<RunningSequence> sequences_;
    std::vector<SequenceWait> waits_;
    bool sequenceEnded_ = false;  // some are over and still listed
    std::vector<ScheduledCall> scheduled_;
    std::vector<Ref<SceneObject>> destroyQueue_;  // disjoint roots: each object goes once
    std::vector<Ref<SceneObject>> movedObjects_;  // watched objects moved since the last take
    int busy_ = 0;

    std::vector<std::unique_ptr<Service>> services_;
    mutable std::vector<std::pair<const std::type_info*, void*>> serviceAnswers_;
    World* previous_ = nullptr;
};

inline World& world() { return World::current(); }  // the current world

template <class F>
bool World::guarded(const Component& c, std::string_view what, F&& fn) {
    BusyScope busy(*this);
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        logFault(c, what, e.what());
    } catch (...) {
        logFault(c, what, "unknown error");
    }
    return false;
}

// Shorthands for components.
inline float deltaTime() { return world().deltaTime(); }
inline void setTimeScale(float scale) { world().setTimeScale(scale); }
inline void destroy(Ref<SceneObject> object) { world().destroy(object); }

}  // namespace engine
