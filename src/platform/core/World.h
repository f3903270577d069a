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
// they walk must not be freed under them, so destroyNow (and a scene manager's loadNow) are
// refused then.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"

namespace engine {

class SceneObject;
class Component;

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
    static World& current();

    // --- Objects and components ---
    Ref<SceneObject> createObject(std::string name, Ref<SceneObject> parent = {});
    Ref<Component> addComponent(Ref<SceneObject> object, const TypeInfo& type);
    void destroy(Ref<SceneObject> object);  // takes effect at the end of the frame
    // Loaders and tests, between frames: destroys what is requested, at once. Refused while busy.
    void destroyNow(Ref<SceneObject> object);
    const std::vector<Ref<SceneObject>>& roots() const { return roots_; }
    Ref<SceneObject> find(std::string_view name) const;      // first active object by name
    Ref<SceneObject> findPath(std::string_view path) const;  // "Canvas/FailPanel", inactive too
    std::size_t objectCount() const { return liveObjects_; }

    // While a build scope is open (scene loading), created() hooks wait; closing it runs them for
    // active objects in scene order.
    class BuildScope {
    public:
        explicit BuildScope(World& w) : world_(w) { ++world_.building_; }
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        World& world_;
    };

    // --- Time ---
    const Time& time() const { return time_; }
    float timeScale() const { return time_.timeScale; }
    void setTimeScale(float scale) { time_.timeScale = scale; }
    float deltaTime() const { return time_.deltaTime; }
    // Runs one frame whose real duration is realDelta seconds.
    void frame(double realDelta);

    // --- Calls scheduled by name ---
    void invoke(Ref<Component> target, std::string_view op, double delay);
    void invoke(Ref<Component> target, std::string_view op, double delay, Value argument);

    // --- Timed sequences (usually through Component::startSequence) ---
    void startSequence(Component& owner, Sequence sequence, std::string_view name);
    void stopSequence(Component& owner, std::string_view name);
    std::size_t runningSequences() const;

    // --- Services ---
    template <class S>
    S* service() const {
        for (const auto& s : services_)
            if (auto* p = dynamic_cast<S*>(s.get())) return p;
        return nullptr;
    }
    template <class S, class... Args>
    S& addService(Args&&... args) {
        services_.push_back(std::make_unique<S>(std::forward<Args>(args)...));
        return static_cast<S&>(*services_.back());
    }

    // A frame's passes, the destructions, a hook or a sequence step is running.
    bool busy() const { return busy_ > 0; }
    // For changes that take effect at once: true when allowed; while busy, logs an error naming
    // `what` and returns false.
    bool allowsImmediateChange(std::string_view what) const;

    // Delivers a trigger entry to every component of `receiver`.
    void sendTriggerEntered(Ref<SceneObject> receiver, Ref<SceneObject> other);

    // Runs `fn` as a guarded call on behalf of a component: a fault is logged with the component,
    // what was running and the cause, and the caller goes on.
    template <class F>
    bool guarded(const Component& c, std::string_view what, F&& fn);

    // Resolution of handles (used by Ref).
    SceneObject* resolveObject(std::uint32_t index, std::uint32_t generation) const;
    Component* resolveComponent(std::uint32_t index, std::uint32_t generation) const;

private:
    friend class SceneObject;
    friend class Component;
    // Generations come from one counter for the whole process, so that a handle kept past the
    // end of its world (a static instance) never resolves to an object of a later world.
    static std::uint32_t nextGeneration();
    struct ObjectSlot {
        std::unique_ptr<SceneObject> object;
        std::uint32_t generation = nextGeneration();
    };
    struct ComponentSlot {
        std::unique_ptr<Component> component;
        std::uint32_t generation = nextGeneration();
    };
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
        bool cancelled = false;
    };
    struct ScheduledCall {
        Ref<Component> target;
        const OpInfo* op;
        Value argument;
        double due;
    };

    void logFault(const Component& c, std::string_view what, std::string_view cause) const;
    void stepSequence(Component& owner, Sequence::Handle handle);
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

    std::vector<RunningSequence> sequences_;
    std::vector<ScheduledCall> scheduled_;
    std::vector<Ref<SceneObject>> destroyQueue_;  // disjoint roots: each object goes once
    int busy_ = 0;

    std::vector<std::unique_ptr<Service>> services_;
    World* previous_ = nullptr;
};

World& world();  // the current world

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
