// The buses as the scenes draw them: the garage shows each bus in the body it is driven in (both
// scenes take the bodies from prefabs/Buses.json, each on a frame of its own), each garage bus
// and the city bus have a shape of their own, a repaint covers every painted panel, and every
// bus has the pieces the stops and levels reach by name.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "platform/content/SceneFile.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

const std::filesystem::path kScenes = std::filesystem::path(SCHOOLBUS_ASSETS_DIR) / "scenes";
// The pieces of a bus drawn alike in the game and in the garage.
const char* const kPieces[] = {"Body",    "Glass",   "Trim",    "Lights",  "Chassis", "Door",
                               "StopArm", "WheelFL", "WheelFR", "WheelRL", "WheelRR"};

std::string vec(Vec3 v) {
    std::ostringstream s;
    s << '[' << v.x << ' ' << v.y << ' ' << v.z << ']';
    return s.str();
}

// What a bus shows, read out of its scene: each piece's renderers, those of the objects below it
// included, as lines (shape, size, place and turn; the same with colour and lighting; the colour
// alone), and where the door is.
struct Bus {
    struct Drawn {
        std::vector<std::string> shapes, looks, colours;
    };
    std::map<std::string, Drawn> pieces;  // by name; "" is the bus itself
    std::map<std::string, bool> activePieces;
    Vec3 door;
};

void readPiece(const SceneObject& o, const std::string& at, Bus::Drawn& d) {
    for (const Ref<Component>& c : o.components())
        if (const auto* m = dynamic_cast<const MeshRenderer*>(c.tryGet())) {
            std::ostringstream shape, colour;
            shape << at << ": " << m->shape << ' ' << vec(m->size) << " at " << vec(m->offset)
                  << " turned " << vec(m->rotation);
            colour << m->color.r << ',' << m->color.g << ',' << m->color.b << ',' << m->color.a
                   << (m->lit ? "" : " unlit");
            d.shapes.push_back(shape.str());
            d.looks.push_back(shape.str() + ' ' + colour.str());
            d.colours.push_back(colour.str());
        }
    if (at.empty()) return;  // the bus itself: its pieces are read one by one
    for (const Ref<SceneObject>& child : o.children()) readPiece(*child, at + "/" + child->name, d);
}

// The buses at `path`/NAME of a scene file, built in a world of their own.
std::map<std::string, Bus> busesOf(const char* file, const std::string& path,
                                   const std::vector<std::string>& names) {
    World world;
    SceneFile scene(kScenes / file);
    EXPECT_TRUE(scene.prepare()) << file;
    scene.build(world);
    std::map<std::string, Bus> buses;
    for (const std::string& name : names) {
        const Ref<SceneObject> o = world.findPath(path + name);
        if (!o) continue;
        Bus& b = buses[name];
        readPiece(*o, "", b.pieces[""]);
        for (const Ref<SceneObject>& piece : o->children()) {
            readPiece(*piece, piece->name, b.pieces[piece->name]);
            b.activePieces[piece->name] = piece->activeSelf();
            if (piece->name == "Door") b.door = piece->localPosition();
        }
    }
    return buses;
}

const std::vector<std::string> kGarage = {"Bus0", "Bus1", "Bus2", "Bus3"};

class BusModels : public testsupport::EngineTest {
protected:
    BusModels() {
        game::registerAllTypes();
        std::vector<std::string> all = kGarage;
        all.push_back("NewBus");  // the city bus
        game = busesOf("MainScene.json", "Buses/", all);
        shown = busesOf("Inapp.json", "Showroom/", kGarage);
    }
    std::map<std::string, Bus> game, shown;
};

TEST_F(BusModels, TheGarageShowsEachBusInTheBodyItIsDrivenIn) {
    for (const std::string& name : kGarage) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(game.count(name) && shown.count(name));
        for (const char* p : kPieces)
            EXPECT_EQ(shown[name].pieces[p].looks, game[name].pieces[p].looks) << p;
        EXPECT_EQ(shown[name].pieces[""].looks, game[name].pieces[""].looks) << "the shadow";
    }
}

TEST_F(BusModels, EachBusHasAShapeOfItsOwn) {
    for (auto a = game.begin(); a != game.end(); ++a)
        for (auto b = std::next(a); b != game.end(); ++b)
            EXPECT_NE(a->second.pieces["Body"].shapes, b->second.pieces["Body"].shapes)
                << a->first << " and " << b->first;
}

TEST_F(BusModels, ARepaintCoversEveryPaintedPanelInOneNewColour) {
    for (const std::string& name : kGarage) {
        SCOPED_TRACE(name);
        Bus& bus = game[name];
        EXPECT_FALSE(bus.activePieces["NewPaint"]) << "the workshop switches it on";
        std::vector<std::string> repainted = bus.pieces["NewPaint"].shapes;
        for (std::string& line : repainted) line.replace(0, line.find(':'), "Body");
        EXPECT_EQ(repainted, bus.pieces["Body"].shapes) << "the same panels";
        for (const char* p : {"Body", "NewPaint"}) {
            const std::vector<std::string>& colours = bus.pieces[p].colours;
            ASSERT_FALSE(colours.empty()) << p;
            for (const std::string& c : colours)
                EXPECT_EQ(c, colours.front()) << p << ": one colour";
        }
        EXPECT_NE(bus.pieces["Body"].colours.front(), bus.pieces["NewPaint"].colours.front());
    }
}

TEST_F(BusModels, EveryBusHasThePiecesTheStopsAndLevelsReach) {
    for (auto& [name, bus] : game) {
        SCOPED_TRACE(name);
        for (const char* p : {"Body", "Kids", "MoreKids", "WheelFL", "WheelFR", "WheelRL",
                              "WheelRR", "Door", "StopArm", "BrakeLamps"})
            EXPECT_TRUE(bus.activePieces.count(p)) << p;
        // The children walk to the door's middle, on the ground at the kerb side.
        EXPECT_EQ(bus.door, (Vec3{1.25f, 0, 2.1f}));
    }
}

}  // namespace
