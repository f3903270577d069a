#pragma once
// Components: the behaviour attached to scene objects. The engine calls their hooks in the frame
// order of World::frame; every hook call is guarded, so a fault ends that hook with a log line.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace engine {

class SceneObject;
struct TypeInfo;
struct Value;

class Component {
public:
    virtual ~Component() = default;

    // Components come from blocks of their size, so that those made one after another (a scene's,
    // a level's) lie side by side in memory and the every-frame passes walk it in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment) {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept {
        ::operator delete(p, alignment);
    }

    // Hooks. `created` runs when the object is first active after load (singletons claim or give
    // up their instance there); `started` once, before the first every-frame call.
    virtual void created() {}
    virtual void started() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void triggerEntered(Ref<SceneObject> other) { (void)other; }
    virtual void destroyed() {}
    // Engine services use these to follow the component's activity (a collider leaves the physics
    // world while its object is inactive).
    virtual void activated() {}
    virtual void deactivated() {}

    SceneObject& object() const { return object_.get(); }
    Ref<SceneObject> objectRef() const { return object_; }
    template <class T = Component>
    Ref<T> self() const {
        return Ref<T>(index_, generation_);
    }
    const TypeInfo& type() const { return *type_; }
    std::string describe() const;  // "GameManager on MainScene/GameManager", for log lines

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool hasStarted() const { return started_; }
    // When it was made among the world's components: unlike its handle's slot, which a freed
    // one may take, this follows scene order whatever the world held before.
    std::uint64_t creationOrder() const { return order_; }

    // Timed sequences on this component. By name: the sequence registered under that name.
    void startSequence(Sequence sequence, std::string_view name = {});
    void startSequence(std::string_view name);
    void startSequence(std::string_view name, const Value& argument);
    void stopSequence(std::string_view name);
    void stopAllSequences();
    bool sequenceRunning(std::string_view name) const;
    // The rest of the sequence at once (World::finishSequence).
    bool finishSequence(std::string_view name);

    // Calls an operation of this component by name after `delay` seconds of game time.
    void invoke(std::string_view op, double delay);

private:
    friend class World;
    // The flags first, beside the table of hooks: the every-frame passes read both.
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool active_ = false;  // last activity reported through activated()/deactivated()
    bool dead_ = false;    // being freed at the end of the frame
    Ref<SceneObject> object_;
    const TypeInfo* type_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
    std::uint64_t order_ = 0;  // creation order, which is scene order
};

}  // namespace engine
