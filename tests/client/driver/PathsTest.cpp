// How script paths name objects: plain names, the player's bus, reference hops, searches by
// type, and the two kinds of error (a bad path, or one that names nothing now).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Fixture.h"
#include "client/driver/Paths.h"

using client::BadScript;
using client::NotFound;
using client::resolvePath;
using ::testing::HasSubstr;

namespace {

// What resolving `path` throws as E; another exception fails the test.
template <class E>
std::string failure(std::string_view path) {
    try {
        resolvePath(path);
        // Returned when nothing was thrown. No expected message contains it, so the caller's
        // substring check fails and prints it.
        return "(resolved)";
    } catch (const E& e) {
        return e.what();
    }
}

// GoogleTest builds a new fixture for each test, so objects destroyed or fields changed in one
// test do not carry over to the next.
class Paths : public clienttest::FixtureWorld {};

TEST_F(Paths, EveryFormNamesItsObject) {
    struct Case {
        const char* path;
        const char* names;
    };
    // The names column is the full path from the root, which tells apart objects found by
    // different routes. For the two hops, GameManager's Cars[0] is Bus0, and the Links on Bus0
    // targets Door, giving Bus1/Door. "*Links" also ends at Door: Bus0 was created before
    // GameManager, so its Links is found first, and not the one that targets Route.
    const Case cases[] = {
        {"Level", "Level"},
        {"Level/Spawn1", "Level/Spawn1"},
        {"Level/Route/Stop/Sign", "Level/Route/Stop/Sign"},  // under an inactive object
        {"Twin/A", "Twin/A"},                                // the first root of that name
        {"bus", "Bus1"},                                     // Cars[Currentcar], inactive
        {"bus/Door", "Bus1/Door"},
        {"GameManager:Links.target", "Level/Route"},
        {"GameManager:Links.target/Stop/Sign", "Level/Route/Stop/Sign"},
        {"GameManager:Links.items[1]", "Level/Spawn1"},
        {"GameManager:Links.image", "UI/Bar"},          // a component reference
        {"GameManager:Links.labels[1]", "UI/Caption"},  // an array of them
        {"GameManager:Manager.Cars[0]", "Bus0"},
        {"GameManager:Manager.Cars[0]:Links.target", "Bus1/Door"},  // two hops in one part
        {"*Text", "Level/Route/Stop/Sign"},  // depth first: before the shallower Level/Near
        {"*Canvas", "UI"},
        {"UI/*Text", "UI/Caption"},
        {"UI/*Canvas", "UI"},  // at or below: the object itself counts
        {"GameManager:Links.target/*Text", "Level/Route/Stop/Sign"},
        {"*Manager:Manager.Cars[0]", "Bus0"},
        {"*Links:Links.target", "Bus1/Door"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolvePath(c.path)->path(), c.names) << c.path;
}

TEST_F(Paths, MalformedPathsAndUnknownNamesAreBadScripts) {
    struct Case {
        const char* path;
        const char* message;
    };
    // These are errors in the text or in the types it names, whatever objects exist. The weights
    // array does have an element 0, so that row is refused for holding floats and not for its
    // index. In the last row Nowhere is missing too, but the unknown type is reported first, as a
    // BadScript and not a NotFound.
    const Case cases[] = {
        {"", "an empty path"},
        {"Level//Spawn0", "an empty object name"},
        {"Level/", "an empty object name"},
        {"*NoSuchType", "no component type named 'NoSuchType'"},
        {"*", "a component type name is missing"},
        {"GameManager:Links", "expected TYPE.NAME"},
        {"GameManager:Links.", "expected TYPE.NAME"},
        {"GameManager:Nope.target", "no component type named 'Nope'"},
        {"GameManager:Links.nothing", "Links has no field 'nothing'"},
        {"GameManager:Links.speed", "Links.speed (float) is not a reference"},
        {"GameManager:Links.weights[0]", "holds no references"},
        {"GameManager:Links.items", "is an array"},
        {"GameManager:Links.target[0]", "Links.target is not an array"},
        {"GameManager:Links.items[x]", "whole number"},
        {"GameManager:Links.items[-1]", "whole number"},
        {"GameManager:Links.items[1", "an index is written [N]"},
        // The whole text is checked before anything is looked up.
        {"Nowhere:Nope.field", "no component type named 'Nope'"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(failure<BadScript>(c.path), HasSubstr(c.message)) << c.path;
    }
}

TEST_F(Paths, PathsToNothingSayWhereTheyStopped) {
    w.destroy(spawn0);  // requested, not yet done: already out of reach
    struct Case {
        const char* path;
        const char* message;
    };
    // These paths are well formed, and the types they name are registered. Twin/B fails because
    // only the first root called Twin is entered, and that one holds A. The fixture fills items
    // with spawn0, spawn1 and an empty reference, so index 7 is past the end, 2 was never set, and
    // 0 held the object destroyed above.
    const Case cases[] = {
        {"Nowhere", "no scene root named 'Nowhere'"},
        {"Level/Nope", "'Level' has no child named 'Nope'"},
        {"Twin/B", "'Twin' has no child named 'B'"},
        {"Level/bus", "'Level' has no child named 'bus'"},  // the bus is a first part only
        {"Level/Spawn0", "'Level' has no child named 'Spawn0'"},
        {"Level/*Canvas", "no object at or below 'Level' has a component of type Canvas"},
        {"*Button", "no object has a component of type Button"},
        {"UI:Links.target", "'UI' has no Links"},
        {"GameManager:Links.items[7]", "Links.items on 'GameManager' has 3 elements, none at 7"},
        {"GameManager:Links.items[2]", "Links.items[2] on 'GameManager' is empty"},
        {"GameManager:Links.items[0]",
         "Links.items[0] on 'GameManager' is empty"},  // being destroyed
    };
    for (const Case& c : cases) {
        EXPECT_THAT(failure<NotFound>(c.path), HasSubstr(c.message)) << c.path;
    }
}

TEST_F(Paths, TheBusFollowsTheManagerAndExplainsWhyThereIsNone) {
    manager->Currentcar = 0;
    EXPECT_EQ(resolvePath("bus"), bus0);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    // The rows share one world and their damage adds up, so their order matters. Losing the
    // manager must come last: the other messages need it, and the loop writes through the manager
    // pointer before each row.
    const Case cases[] = {
        {"index past the cars", [&] { manager->Currentcar = 5; },
         "bus: Manager.Cars on 'GameManager' has 2 elements and Currentcar is 5"},
        {"destroyed car",
         [&] {
             w.destroy(bus1);
             // Runs a frame so that the requested destruction is carried out. Cars keeps its two
             // elements, and the slot at Currentcar 1 now reads as empty. The last row runs no
             // frame, since the request alone puts the manager out of reach.
             w.frame(1.0 / 60);
         },
         "bus: Manager.Cars on 'GameManager' is empty at Currentcar 1"},
        {"no manager", [&] { w.destroy(gameManager); }, "bus: no Manager in the scene"},
    };
    for (const Case& c : cases) {
        // Undoes the first row's 5, so the next row looks at bus1 again. It has to come before
        // arrange, which may set its own index or destroy the manager's object.
        manager->Currentcar = 1;
        c.arrange();
        EXPECT_THAT(failure<NotFound>("bus/Door"), HasSubstr(c.message)) << c.name;
    }
}

TEST_F(Paths, MembersAreCheckedAgainstTheRegistry) {
    client::Member m = client::parseMember("Links.items");
    EXPECT_EQ(m.type->name, "Links");
    // Compares addresses: fieldOf gives the type's own registered field, not a copy of it.
    EXPECT_EQ(&client::fieldOf(m), m.type->findField("items"));
    // A member needs both halves around the dot: this one has no field name, and the next has no
    // type name.
    EXPECT_THROW(client::parseMember("Links"), BadScript);
    EXPECT_THROW(client::parseMember(".items"), BadScript);
    // Well formed and of a known type, but Links reflects no field called Play.
    EXPECT_THROW(client::fieldOf(client::parseMember("Links.Play")), BadScript);
    EXPECT_EQ(&client::componentOn(*gameManager, client::typeNamed("Links")), links);
    // Links is a registered type, so its absence from this object is a NotFound, the error for
    // what the world lacks now, and not a BadScript.
    EXPECT_THROW(client::componentOn(*ui, client::typeNamed("Links")), NotFound);
}

}  // namespace
