/*
 * Hands out the memory of components from pools, one for each size class, and carries out the
 * calls a component makes on itself. Allocation and release both find their pool from the size, so
 * the two sizes must agree. Sequences, delayed calls and changes of activity are passed on to the
 * World, which does the work; a start by name first looks the sequence up in the component's type.
 */
#include "platform/core/Component.h"

#include "platform/core/SceneObject.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

// Blocks of one size class, handed out in address order; a freed one goes on a list and is handed
// out first. Blocks live as long as the process: a level's worth at most.
class ComponentPool {
public:
    explicit ComponentPool(std::size_t size) : size_(size) {}
    void* take() {
        // The block freed last goes out first; fresh space is touched only when the list is empty.
        if (Free* f = free_) {
            free_ = f->next;
            return f;
        }
        if (used_ == kPerBlock) {
            blocks_.push_back(std::make_unique<Block[]>(size_ * kPerBlock / sizeof(Block)));
            used_ = 0;
        }
        return reinterpret_cast<std::byte*>(blocks_.back().get()) + size_ * used_++;
    }
    // The link is written into the freed block itself, so the list needs no memory, and the old
    // contents are partly overwritten.
    void give(void* p) { free_ = new (p) Free{free_}; }

private:
    static constexpr std::size_t kPerBlock = 64;
    struct Free {
        Free* next;
    };
    struct alignas(std::max_align_t) Block {
        std::byte bytes[alignof(std::max_align_t)];
    };
    std::size_t size_;
    Free* free_ = nullptr;
    std::vector<std::unique_ptr<Block[]>> blocks_;
    // Starts as if a block were full, so the first take allocates one and an unused pool costs
    // nothing.
    std::size_t used_ = kPerBlock;
};

constexpr std::size_t kGrain = alignof(std::max_align_t);

ComponentPool& poolFor(std::size_t size) {
    static std::vector<std::unique_ptr<ComponentPool>> pools;
    // Rounds up to whole grains: with a grain of 16, 40 bytes fall in class 3 and get 48. This
    // also keeps every address aligned.
    const std::size_t sizeClass = (size + kGrain - 1) / kGrain;
    if (sizeClass >= pools.size()) pools.resize(sizeClass + 1);
    if (!pools[sizeClass]) pools[sizeClass] = std::make_unique<ComponentPool>(sizeClass * kGrain);
    return *pools[sizeClass];
}

// Under the address sanitizer each has an allocation of its own, so that a use after its
// destruction is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

}  // namespace

void* detail::takeBlock(std::size_t size) {
    return kPooled ? poolFor(size).take() : ::operator new(size);
}

// The size must be the one given to takeBlock, or the memory joins another class's list and is
// later handed out at the wrong size.
void detail::giveBlock(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (kPooled)
        poolFor(size).give(p);
    else
        ::operator delete(p);
}

void* Component::operator new(std::size_t size) { return detail::takeBlock(size); }

void Component::operator delete(void* p, std::size_t size) noexcept {
    detail::giveBlock(p, size);
}

// The answer is kept per type, not per component, so test may depend only on the component's type.
// Each kind is tested once for a type, then found by a short linear search.
bool detail::isKindOf(const Component& c, const void* kind, bool (*test)(const Component&)) {
    std::vector<std::pair<const void*, bool>>& answers = c.type().kindAnswers;
    for (const auto& [k, answer] : answers)
        if (k == kind) return answer;
    const bool answer = test(c);
    answers.emplace_back(kind, answer);
    return answer;
}

std::string Component::describe() const {
    // tryGet, so that a component whose object is gone can still be named in a log line.
    const SceneObject* o = object_.tryGet();
    return type_->name + " on '" + (o ? o->path() : std::string("(destroyed)")) + "'";
}

void Component::setEnabled(bool enabled) {
    // Setting the same value again must not make the world work out the activity anew.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    world().updateActivity(*this);
}

bool Component::isActiveAndEnabled() const { return active_; }

void Component::startSequence(Sequence sequence, std::string_view name) {
    world().startSequence(*this, std::move(sequence), name);
}

void Component::startSequence(std::string_view name) { startSequence(name, Value{}); }

void Component::startSequence(std::string_view name, const Value& argument) {
    const SequenceInfo* info = type_->findSequence(name);
    // An unknown name throws here, before anything is started.
    if (!info) throw std::logic_error(describe() + " has no sequence named '" + std::string(name) + "'");
    world().startSequence(*this, info->create(*this, argument), info->name);
}

void Component::stopSequence(std::string_view name) { world().stopSequence(*this, name); }

void Component::stopAllSequences() { world().stopSequence(*this, {}); }

bool Component::sequenceRunning(std::string_view name) const {
    return world().sequenceRunning(*this, name);
}

bool Component::finishSequence(std::string_view name) { return world().finishSequence(*this, name); }

// Passes a handle instead of *this, as the component may be gone when the delay ends.
void Component::invoke(std::string_view op, double delay) { world().invoke(self(), op, delay); }

}  // namespace engine
