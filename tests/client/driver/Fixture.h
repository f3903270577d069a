#pragma once
// A world built in code for the path and value tests, with two component types of the tests' own:
// a bus spawner registered as "Manager" (the name the driver looks for) and a holder of every kind
// of reference.
//
//   Level            Spawn0, Spawn1, Route (inactive) / Stop / Sign [Text], Near [Text]
//   Bus0 [Links: target = Bus1/Door]
//   Bus1 (inactive)  Door
//   GameManager      [Manager: Cars = Bus0, Bus1; Currentcar = 1] [Links]
//   UI [Canvas]      Bar [Image], Caption [Text]
//   Twin / A, Twin / B   two roots with the same name

#include <gtest/gtest.h>

#include "platform/EngineTypes.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/EngineTest.h"

namespace clienttest {

class Manager : public engine::Component {
public:
    engine::CheckedArray<engine::Ref<engine::SceneObject>> Cars;
    int Currentcar = 0;

    static void reflect(engine::TypeBuilder<Manager>& t) {
        t.field("Cars", &Manager::Cars).field("Currentcar", &Manager::Currentcar);
    }
};

class Links : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    engine::Ref<engine::Image> image;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> items;
    engine::CheckedArray<engine::Ref<engine::Text>> labels;
    engine::CheckedArray<float> weights;
    float speed = 0;

    static void reflect(engine::TypeBuilder<Links>& t) {
        t.field("target", &Links::target)
            .field("image", &Links::image)
            .field("items", &Links::items)
            .field("labels", &Links::labels)
            .field("weights", &Links::weights)
            .field("speed", &Links::speed);
    }
};

class FixtureWorld : public testsupport::EngineTest {
protected:
    FixtureWorld() {
        engine::registry().add<Manager>("Manager");
        engine::registry().add<Links>("Links");

        auto make = [&](const char* name, engine::Ref<engine::SceneObject> parent = {}) {
            return w.createObject(name, parent);
        };
        level = make("Level");
        spawn0 = make("Spawn0", level);
        spawn1 = make("Spawn1", level);
        route = make("Route", level);
        stop = make("Stop", route);
        sign = make("Sign", stop);
        sign->addComponent<engine::Text>();
        near = make("Near", level);
        near->addComponent<engine::Text>();
        route->setActive(false);

        bus0 = make("Bus0");
        bus1 = make("Bus1");
        door = make("Door", bus1);
        bus1->setActive(false);
        bus0->addComponent<Links>()->target = door;

        gameManager = make("GameManager");
        manager = &gameManager->addComponent<Manager>().get();
        manager->Cars = {bus0, bus1};
        manager->Currentcar = 1;
        links = &gameManager->addComponent<Links>().get();

        ui = make("UI");
        ui->addComponent<engine::Canvas>();
        bar = make("Bar", ui);
        auto image = bar->addComponent<engine::Image>();
        caption = make("Caption", ui);
        auto captionText = caption->addComponent<engine::Text>();

        links->target = route;
        links->image = image;
        links->items = {spawn0, spawn1, {}};
        links->labels = {sign->getComponent<engine::Text>(), captionText};
        links->weights = {0.5f};

        twinA = make("A", make("Twin"));
        twinB = make("B", make("Twin"));
    }

    engine::Ref<engine::SceneObject> level, spawn0, spawn1, route, stop, sign, near, bus0, bus1,
        door, gameManager, ui, bar, caption, twinA, twinB;
    Manager* manager = nullptr;
    Links* links = nullptr;
};

}  // namespace clienttest
