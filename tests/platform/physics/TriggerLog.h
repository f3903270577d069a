#pragma once
// A component for physics tests: writes every trigger entry it receives as
// "<its object>.<label><-<entering object>" to one shared list.

#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace physicstest {

inline std::vector<std::string>& triggerEntries() {
    static std::vector<std::string> entries;
    return entries;
}

class TriggerLog : public engine::Component {
public:
    std::string label = "log";

    void triggerEntered(engine::Ref<engine::SceneObject> other) override {
        triggerEntries().push_back(object().name + "." + label + "<-" + other->name);
    }

    static void reflect(engine::TypeBuilder<TriggerLog>& t) {
        t.field("label", &TriggerLog::label);
    }
};

inline TriggerLog& addTriggerLog(engine::Ref<engine::SceneObject> o, const std::string& label) {
    TriggerLog& log = o->addComponent<TriggerLog>().get();
    log.label = label;
    return log;
}

}  // namespace physicstest
