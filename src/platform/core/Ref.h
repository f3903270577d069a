#pragma once
// Handles to scene objects and components: an index and a generation into the world's tables.
// A handle to something destroyed tests false, and using it throws MissingReference, so no
// component ever holds a dangling pointer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/core/Error.h"

namespace engine {

class SceneObject;
class Component;
struct TypeInfo;

namespace detail {
// A slot of the current world's table of objects or of components.
template <class T>
struct HandleSlot {
    std::unique_ptr<T> target;
    std::uint32_t generation = 0;
};
// The current world's tables, read inline by every handle: the world publishes them again when
// they grow and when it becomes, or stops being, the current world.
struct HandleTables {
    const HandleSlot<SceneObject>* objects = nullptr;
    std::size_t objectCount = 0;
    const HandleSlot<Component>* components = nullptr;
    std::size_t componentCount = 0;
};
inline HandleTables handleTables;

template <class T>
T* resolve(const HandleSlot<T>* slots, std::size_t count, std::uint32_t index,
           std::uint32_t generation) {
    if (index >= count) return nullptr;
    const HandleSlot<T>& slot = slots[index];
    return slot.generation == generation ? slot.target.get() : nullptr;
}
inline SceneObject* resolveObject(std::uint32_t index, std::uint32_t generation) {
    return resolve(handleTables.objects, handleTables.objectCount, index, generation);
}
inline Component* resolveComponent(std::uint32_t index, std::uint32_t generation) {
    return resolve(handleTables.components, handleTables.componentCount, index, generation);
}
std::string typeNameOf(std::type_index type);  // registered name, or the C++ name

// The registered type of class T, set when T is registered: a handle or a lookup that asks for
// exactly a component's own class answers by comparing the component's type with it.
template <class T>
inline const TypeInfo* typeOf = nullptr;
// Its address names a class asked for through a base (a BoxCollider as a Collider), for the slow
// answer: tested once per pair of classes and kept with the component's type.
template <class T>
inline constexpr char kindTag = 0;
bool isKindOf(const Component& c, const void* kind, bool (*test)(const Component&));

// The component as a T, or null.
template <class T, class C>
T* componentAs(C* c) {
    if constexpr (std::is_same_v<T, C>) {
        return c;
    } else {
        if (!c) return nullptr;
        if (&c->type() == typeOf<std::remove_const_t<T>>) return static_cast<T*>(c);
        if constexpr (std::is_final_v<T>) return nullptr;
        return isKindOf(*c, &kindTag<T>,
                        [](const C& x) { return dynamic_cast<const T*>(&x) != nullptr; })
                   ? static_cast<T*>(c)
                   : nullptr;
    }
}
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::uint32_t index, std::uint32_t generation) : index_(index), generation_(generation) {}
    template <class U>
    requires(!std::is_same_v<T, U> && !std::is_same_v<T, SceneObject> &&
             !std::is_same_v<U, SceneObject> && std::is_base_of_v<T, U>) Ref(Ref<U> other)
        : index_(other.index()), generation_(other.generation()) {}  // NOLINT: upcast

    T* tryGet() const {
        if (generation_ == 0) return nullptr;
        if constexpr (!std::is_same_v<T, SceneObject>) {
            return detail::componentAs<T>(detail::resolveComponent(index_, generation_));
        } else {
            return detail::resolveObject(index_, generation_);
        }
    }
    T& get() const {
        T* p = tryGet();
        if (!p) throw MissingReference(describeMissing());
        return *p;
    }
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    explicit operator bool() const { return tryGet() != nullptr; }

    bool isNull() const { return generation_ == 0; }  // never set, as opposed to destroyed
    std::uint32_t index() const { return index_; }
    std::uint32_t generation() const { return generation_; }
    friend bool operator==(const Ref& a, const Ref& b) {
        return a.index_ == b.index_ && a.generation_ == b.generation_;
    }

private:
    std::string describeMissing() const {
        std::string what = "scene object";
        if constexpr (!std::is_same_v<T, SceneObject>) what = detail::typeNameOf(typeid(T));
        return (generation_ == 0 ? "empty reference to a " : "destroyed ") + what;
    }
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;  // 0: empty
};

// Ref<T> from a handle of a related type, checked at use: the component must be a T.
template <class T, class U>
Ref<T> refCast(Ref<U> r) {
    return Ref<T>(r.index(), r.generation());
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
    std::size_t operator()(const engine::Ref<T>& r) const noexcept {
        // Through 64 bits, so that a 32-bit size_t (the browser's) takes a hash of both too.
        return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(r.generation()) << 32) ^
                                          r.index());
    }
};
