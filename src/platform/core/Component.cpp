#include "platform/core/Component.h"

#include "platform/core/SceneObject.h"

namespace engine {

bool detail::isKindOf(const Component& c, const void* kind, bool (*test)(const Component&)) {
    std::vector<std::pair<const void*, bool>>& answers = c.type().kindAnswers;
    for (const auto& [k, answer] : answers)
        if (k == kind) return answer;
    const bool answer = test(c);
    answers.emplace_back(kind, answer);
    return answer;
}

SceneObject& Component::object() const { return object_.get(); }

std::string Component::describe() const {
    const SceneObject* o = object_.tryGet();
    return type_->name + " on '" + (o ? o->path() : std::string("(destroyed)")) + "'";
}

void Component::setEnabled(bool enabled) {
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
    if (!info) throw std::logic_error(describe() + " has no sequence named '" + std::string(name) + "'");
    world().startSequence(*this, info->create(*this, argument), info->name);
}

void Component::stopSequence(std::string_view name) { world().stopSequence(*this, name); }

void Component::stopAllSequences() { world().stopSequence(*this, {}); }

void Component::invoke(std::string_view op, double delay) { world().invoke(self(), op, delay); }

}  // namespace engine
