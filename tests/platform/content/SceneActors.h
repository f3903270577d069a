#pragma once
// Components for the scene tests, written into scene files by name: Actor records its hooks in a
// shared trace ("label.hook") and runs the test's action for that entry; Keeper is a persistent
// singleton that gives up in created() when an instance exists already.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Sprite.h"
#include "support/EngineTest.h"
#include "support/Frames.h"

namespace contenttest {

inline std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

class Actor;
// Keyed "label.hook"; run after the hook has been traced.
inline std::map<std::string, std::function<void(Actor&)>>& actions() {
    static std::map<std::string, std::function<void(Actor&)>> a;
    return a;
}

class Actor : public engine::Component {
public:
    std::string label = "actor";
    int count = 0;
    float speed = 0;
    float volume = 1;     // declared from 0 to 1
    engine::Vec3 extent;  // declared above 0, each coordinate
    bool flag = false;
    engine::Vec3 offset;
    engine::Color tint;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Actor> partner;
    engine::Sprite icon;
    engine::AudioClip sound;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> levels;
    engine::CheckedArray<float> weights;
    engine::CheckedArray<std::string> names;
    engine::CheckedArray<engine::Ref<Actor>> partners;

    template <class T>
    static void reflectFields(engine::TypeBuilder<T>& t) {
        t.field("label", &Actor::label)
            .field("count", &Actor::count)
            .field("speed", &Actor::speed)
            .field("volume", &Actor::volume)
            .range(0, 1)
            .field("extent", &Actor::extent)
            .positive(100)
            .field("flag", &Actor::flag)
            .field("offset", &Actor::offset)
            .field("tint", &Actor::tint)
            .field("target", &Actor::target)
            .field("partner", &Actor::partner)
            .field("icon", &Actor::icon)
            .field("sound", &Actor::sound)
            .field("levels", &Actor::levels)
            .field("weights", &Actor::weights)
            .field("names", &Actor::names)
            .field("partners", &Actor::partners);
    }
    static void reflect(engine::TypeBuilder<Actor>& t) { reflectFields(t); }

    void created() override { note("created"); }
    void started() override { note("started"); }
    void update() override { note("update"); }
    void destroyed() override { note("destroyed"); }

private:
    void note(const std::string& hook) {
        std::string entry = label + "." + hook;
        trace().push_back(entry);
        if (auto it = actions().find(entry); it != actions().end()) it->second(*this);
    }
};

// A type derived from Actor: a field holding an Actor accepts it.
class Special : public Actor {
public:
    static void reflect(engine::TypeBuilder<Special>& t) { reflectFields(t); }
};

class Marker : public engine::Component {
public:
    static void reflect(engine::TypeBuilder<Marker>&) {}
};

class Keeper : public engine::Component {
public:
    std::string label = "keeper";
    int updates = 0;

    static engine::Ref<Keeper>& instance() {
        static engine::Ref<Keeper> r;
        return r;
    }
    static void reflect(engine::TypeBuilder<Keeper>& t) { t.field("label", &Keeper::label); }

    void created() override {
        trace().push_back(label + ".created");
        if (instance() && !(instance() == self<Keeper>())) {
            engine::destroy(objectRef());
            return;
        }
        instance() = self<Keeper>();
    }
    void update() override { ++updates; }
    void destroyed() override { trace().push_back(label + ".destroyed"); }
};

inline void registerSceneTestTypes() {
    engine::registry().add<Actor>("Actor");
    engine::registry().add<Special>("Special");
    engine::registry().add<Marker>("Marker");
    engine::registry().add<Keeper>("Keeper");
}

inline std::filesystem::path fixtureScenes() {
    return std::filesystem::path(SCHOOLBUS_TEST_DATA) / "scenes";
}

// A scene manager on `dir`, a clean trace and actions.
class SceneTest : public testsupport::EngineTest {
protected:
    explicit SceneTest(std::filesystem::path dir = fixtureScenes())
        : scenes(w.addService<engine::SceneManager>(std::move(dir))) {
        registerSceneTestTypes();
        engine::SceneManager::addAlias("LevelSlector", "LevelSelector");
        trace().clear();
        actions().clear();
        Keeper::instance() = {};
    }
    ~SceneTest() override { actions().clear(); }

    void frames(int n) { testsupport::runFrames(w, n); }
    // The first Actor on the object at `path`; fails the test when there is none.
    Actor& actorAt(const std::string& path) {
        engine::Ref<engine::SceneObject> o = w.findPath(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return o->component<Actor>();
    }
    // Trace entries that end with `suffix`.
    std::vector<std::string> traced(const std::string& suffix) const {
        std::vector<std::string> out;
        for (const std::string& s : trace())
            if (s.size() >= suffix.size() &&
                s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(s);
        return out;
    }

    engine::SceneManager& scenes;
};

}  // namespace contenttest
