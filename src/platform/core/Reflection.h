#pragma once
// The reflection registry: for every component type, its name, its fields, its operations (zero
// or one argument) and its named sequences. Scene files, buttons, scheduled calls, the script
// driver's get/set/call and error messages all go through it.
//
// Each component type describes itself in one static function:
//
//   void GameManager::reflect(TypeBuilder<GameManager>& t) {
//       t.field("levels", &GameManager::levels);
//       t.op("openSuccessPanel", &GameManager::openSuccessPanel);
//       t.sequence("LoseTime", &TimerScript::LoseTime);
//   }
//
// and is registered by name in one explicit list (registry().add<GameManager>("GameManager")).
//
// Index of this file
// [SECTION] Values
// [SECTION] Field types
// [SECTION] Field traits
// [SECTION] Fields, operations, sequences and types
// [SECTION] Describing a type
// [SECTION] The registry
// [SECTION] Template definitions

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/CheckedArray.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace engine {

class Component;
class SceneObject;
struct TypeInfo;

// --- Values ---

// A reference to an asset by name (sprites, audio clips): the kind says which folder it lives in.
struct AssetValue {
    std::string kind;
    std::string name;
    friend bool operator==(const AssetValue&, const AssetValue&) = default;
};

// The name of a file in a folder of the assets (a scene, a sprite, a sound), never a path:
// letters, digits, '_' and '-', 1 to 64 of them.
bool isAssetName(std::string_view name);
// Why `name` is not the name of a `kind` ("sprite"): the start of it, and the rule.
std::string notAnAssetName(std::string_view name, std::string_view kind);

// A field's or argument's value in transit between scenes, scripts and components.
struct Value;
using ValueList = std::vector<Value>;
struct Value : std::variant<std::monostate, bool, int, float, std::string, Vec3, Color, Ref<SceneObject>,
                            Ref<Component>, AssetValue, ValueList> {
    using variant::variant;
};

// --- Field types ---

// The shape of a field or argument.
struct FieldType {
    enum Kind { None, Bool, Int, Float, String, Vector, Colour, Object, ComponentRef, Asset, Array };
    Kind kind = None;
    std::type_index component = typeid(void);  // ComponentRef: the component type held
    std::string assetKind;                      // Asset: "sprite", "audio", ...
    std::shared_ptr<const FieldType> element;   // Array: the element's type

    FieldType() = default;
    FieldType(Kind k) : kind(k) {}  // NOLINT: a plain kind reads best at the call site
    static FieldType componentOf(std::type_index t) {
        FieldType f(ComponentRef);
        f.component = t;
        return f;
    }
    static FieldType asset(std::string_view assetKind) {
        FieldType f(Asset);
        f.assetKind = assetKind;
        return f;
    }
    static FieldType arrayOf(FieldType e) {
        FieldType f(Array);
        f.element = std::make_shared<FieldType>(std::move(e));
        return f;
    }

    std::string describe() const;  // "int", "array of Image", ...
};

// --- Field traits ---

// Field traits: how a member of type T converts to and from a Value.
template <class T>
struct FieldTraits;

template <class T>
concept AssetType = requires(T a) {
    { T::kAssetKind } -> std::convertible_to<std::string_view>;
    { a.name } -> std::convertible_to<std::string>;
};

template <>
struct FieldTraits<bool> {
    static FieldType type() { return FieldType::Bool; }
    static Value get(bool v) { return v; }
    static void set(bool& m, const Value& v) { m = std::get<bool>(v); }
};
template <>
struct FieldTraits<int> {
    static FieldType type() { return FieldType::Int; }
    static Value get(int v) { return v; }
    static void set(int& m, const Value& v) { m = std::get<int>(v); }
};
template <>
struct FieldTraits<float> {
    static FieldType type() { return FieldType::Float; }
    static Value get(float v) { return v; }
    static void set(float& m, const Value& v) {
        m = std::holds_alternative<int>(v) ? static_cast<float>(std::get<int>(v)) : std::get<float>(v);
    }
};
template <>
struct FieldTraits<std::string> {
    static FieldType type() { return FieldType::String; }
    static Value get(const std::string& v) { return v; }
    static void set(std::string& m, const Value& v) { m = std::get<std::string>(v); }
};
template <>
struct FieldTraits<Vec3> {
    static FieldType type() { return FieldType::Vector; }
    static Value get(Vec3 v) { return v; }
    static void set(Vec3& m, const Value& v) { m = std::get<Vec3>(v); }
};
template <>
struct FieldTraits<Color> {
    static FieldType type() { return FieldType::Colour; }
    static Value get(Color v) { return v; }
    static void set(Color& m, const Value& v) { m = std::get<Color>(v); }
};
template <>
struct FieldTraits<Ref<SceneObject>> {
    static FieldType type() { return FieldType::Object; }
    static Value get(Ref<SceneObject> v) { return v; }
    static void set(Ref<SceneObject>& m, const Value& v) { m = std::get<Ref<SceneObject>>(v); }
};
template <class C>
    requires std::is_base_of_v<Component, C>
struct FieldTraits<Ref<C>> {
    static FieldType type() { return FieldType::componentOf(typeid(C)); }
    static Value get(Ref<C> v) { return Ref<Component>(v.index(), v.generation()); }
    static void set(Ref<C>& m, const Value& v) { m = refCast<C>(std::get<Ref<Component>>(v)); }
};
template <AssetType A>
struct FieldTraits<A> {
    static FieldType type() { return FieldType::asset(A::kAssetKind); }
    static Value get(const A& v) { return AssetValue{std::string(A::kAssetKind), v.name}; }
    static void set(A& m, const Value& v) { m = A{std::get<AssetValue>(v).name}; }
};
template <class E>
struct FieldTraits<CheckedArray<E>> {
    static FieldType type() { return FieldType::arrayOf(FieldTraits<E>::type()); }
    static Value get(const CheckedArray<E>& a) {
        ValueList list;
        for (const E& e : a) list.push_back(FieldTraits<E>::get(e));
        return list;
    }
    static void set(CheckedArray<E>& m, const Value& v) {
        const auto& list = std::get<ValueList>(v);
        m.clear();
        for (const Value& item : list) {
            E e{};
            FieldTraits<E>::set(e, item);
            m.push_back(std::move(e));
        }
    }
};

// --- Fields, operations, sequences and types ---

// The numbers a scene may write in an int, float or vector field (each coordinate, each element
// of an array), beyond being finite numbers of the field's type. Declared with the field and
// checked when a scene file is validated, before anything is built.
struct FieldRange {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool aboveMin = false;  // min itself is excluded: sizes and masses are above 0

    bool contains(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
    std::string describe() const;  // "from 0 to 1", "above 0 and at most 100", "0 or more"
};

struct FieldInfo {
    std::string name;
    FieldType type;
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&)> set;
    FieldRange range;
    bool optional = false;  // a reference the scene may leave empty (see TypeBuilder::optional)
};

struct OpInfo {
    std::string name;
    FieldType argument;  // kind None: no argument
    std::function<void(Component&, const Value&)> call;
};

struct SequenceInfo {
    std::string name;
    FieldType argument;  // kind None: no argument
    std::function<Sequence(Component&, const Value&)> create;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<SequenceInfo> sequences;
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;  // true for this type and types derived from it
    // What detail::isKindOf found for this type, by the class asked for (its detail::kindTag).
    mutable std::vector<std::pair<const void*, bool>> kindAnswers;
    bool hasUpdate = false;      // overrides the every-frame hook
    bool hasLateUpdate = false;  // overrides the late hook

    const FieldInfo* findField(std::string_view n) const;
    const OpInfo* findOp(std::string_view n) const;
    const SequenceInfo* findSequence(std::string_view n) const;
};

// --- Describing a type ---

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A data member of T or of a base of T.
    template <class M, class B>
        requires std::is_base_of_v<B, T>
    TypeBuilder& field(std::string name, M B::*member) {
        info_.fields.push_back({std::move(name), FieldTraits<M>::type(),
                                [member](const Component& c) {
                                    return FieldTraits<M>::get(static_cast<const T&>(c).*member);
                                },
                                [member](Component& c, const Value& v) {
                                    FieldTraits<M>::set(static_cast<T&>(c).*member, v);
                                },
                                {},
                                false});
        return *this;
    }

    // A field read and written through the component's accessors (a setter that clamps, say).
    template <class V, class S>
    TypeBuilder& property(std::string name, V (T::*getter)() const, void (T::*setter)(S)) {
        using M = std::remove_cvref_t<V>;
        info_.fields.push_back({std::move(name), FieldTraits<M>::type(),
                                [getter](const Component& c) {
                                    return FieldTraits<M>::get((static_cast<const T&>(c).*getter)());
                                },
                                [setter](Component& c, const Value& v) {
                                    M m{};
                                    FieldTraits<M>::set(m, v);
                                    (static_cast<T&>(c).*setter)(m);
                                },
                                {},
                                false});
        return *this;
    }

    // Modifiers of the field declared just before them:
    //   t.field("volume", &AudioSource::volume).range(0, 1)
    //   t.field("wheelBase", &VehicleController::wheelBase).positive(100)
    //   t.field("MainCanvas", &WatchVideo::MainCanvas).optional()
    TypeBuilder& range(double min, double max) { return limit({min, max, false}); }
    TypeBuilder& positive(double max = std::numeric_limits<double>::infinity()) {
        return limit({0, max, true});
    }
    // optional(): a reference the scene may leave empty, because its component tests it before
    // use, fills it itself when it starts, or needs it only in some settings (which the content
    // check then holds it to). Every other reference is needed.
    TypeBuilder& optional() {
        lastField().optional = true;
        return *this;
    }

    template <class R>
    TypeBuilder& op(std::string name, R (T::*fn)()) {
        info_.ops.push_back({std::move(name), {}, [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class R, class A>
    TypeBuilder& op(std::string name, R (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        info_.ops.push_back({std::move(name), FieldTraits<Arg>::type(), [fn](Component& c, const Value& v) {
                                 Arg a{};
                                 FieldTraits<Arg>::set(a, v);
                                 (static_cast<T&>(c).*fn)(a);
                             }});
        return *this;
    }

    TypeBuilder& sequence(std::string name, Sequence (T::*fn)()) {
        info_.sequences.push_back(
            {std::move(name), {}, [fn](Component& c, const Value&) { return (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class A>
    TypeBuilder& sequence(std::string name, Sequence (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        info_.sequences.push_back({std::move(name), FieldTraits<Arg>::type(), [fn](Component& c, const Value& v) {
                                       Arg a{};
                                       FieldTraits<Arg>::set(a, v);
                                       return (static_cast<T&>(c).*fn)(a);
                                   }});
        return *this;
    }

private:
    FieldInfo& lastField() {
        if (info_.fields.empty())
            throw std::logic_error(info_.name + ": a field modifier comes after its field");
        return info_.fields.back();
    }
    TypeBuilder& limit(FieldRange r) {
        lastField().range = r;
        return *this;
    }
    TypeInfo& info_;
};

// --- The registry ---

class Registry {
public:
    // Registers T under `name` (once; later calls return the first registration). T provides
    // `static void reflect(TypeBuilder<T>&)`, may override the hooks of Component, and must be
    // default-constructible.
    template <class T>
    const TypeInfo& add(std::string name);

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class T>
    const TypeInfo& of() const {
        const TypeInfo* t = find(typeid(T));
        if (!t) throw std::logic_error("component type not registered: " + detail::typeNameOf(typeid(T)));
        return *t;
    }
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    const TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

Registry& registry();

// Converts a value to one JSON-like line: numbers, strings, objects as their path, arrays.
std::string formatValue(const Value& v);
// The name of the type a value holds, for error messages.
bool valueMatches(const Value& v, const FieldType& type);

}  // namespace engine

#include "platform/core/Component.h"

// --- Template definitions ---

namespace engine {

template <class T>
const TypeInfo& Registry::add(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    if (const TypeInfo* existing = find(typeid(T))) return *existing;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    info->create = [] { return std::make_unique<T>(); };
    info->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    // A type has the hook when it (or a base between it and Component) declares its own.
    info->hasUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    info->hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
    TypeBuilder<T> builder(*info);
    T::reflect(builder);
    const TypeInfo& inserted = insert(std::move(info));
    detail::typeOf<T> = &inserted;
    return inserted;
}

}  // namespace engine
