#pragma once
// A district of square blocks between straight streets, built when its scene loads from a few
// numbers rather than written out object by object: the ground with a wall round its edge (drawn
// as a hedge with trees beyond, the town's end in scenery), a
// walkable pavement ring with its kerb round every block, filler buildings (solid, with windows
// and shop fronts, in a few heights and colours) on every block the scene does not furnish
// itself, the street markings (centre and lane edge lines, a zebra crossing with its stop line on
// every arm of every intersection) and the pavement furniture (trees, lamps, benches, bins).
// Kerbs, markings and furniture are drawn only: nothing the bus or a walker could trip on; the
// furniture falls over when the bus runs into it and stands up again later (Props).
//
// The grid is centred on its object's position and laid along the world axes, whichever way the
// object is turned; what it builds is placed in world coordinates (keep the object's scale at 1).
// Blocks are named by a column letter, west to east from "A", and a row number, south to north from
// 1: "A1" is the south-west corner block. Street lines are numbered likewise from 0: north-south
// street i runs west of block column i, east-west street j south of block row j.
//
// The grid also tells where the streets are (the street graph): its intersections, in world
// coordinates, and the crossings on their arms, for whatever drives or walks through the
// district.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "town/Props.h"

struct StreetGraph {
    struct Intersection {
        engine::Vec3 position;  // where the two street centre lines cross, on the ground
        int line = 0;           // the north-south street, 0 (west) to columns
        int cross = 0;          // the east-west street, 0 (south) to rows
    };
    std::vector<Intersection> intersections;  // index = cross * (columns + 1) + line
};

class StreetGrid : public engine::Component {
public:
    // A zebra crossing over one arm of an intersection, kerb to kerb, with the stop line of the
    // lane that arrives at the intersection just before it.
    struct Crossing {
        engine::Vec3 centre;    // on the ground
        engine::Vec3 along;     // unit, along the street, away from the intersection
        float width = 0;        // across the street
        float depth = 0;        // along the street
        engine::Vec3 stopLine;  // centre of the stop line; traffic arriving waits behind it
        int intersection = 0;   // in graph().intersections
    };

    int columns = 5;          // blocks west to east
    int rows = 5;             // blocks south to north
    float blockSize = 60;     // metres, pavement included
    float streetWidth = 14;   // kerb to kerb: two lanes
    float sidewalkWidth = 3;  // the pavement ring inside each block's edge
    float verge = 8;          // open ground between the outer streets and the edge wall
    float minHeight = 8;      // of filler buildings
    float maxHeight = 28;
    // Blocks the scene builds on itself (the school, homes, a car park): they get their pavement
    // and its furniture, and no filler.
    engine::CheckedArray<std::string> reserved;
    engine::CheckedArray<engine::Color>
        buildingColors;  // filler buildings pick from these; none: grey
    engine::CheckedArray<engine::Color> roofColors;  // pitched roofs pick from these; none: the wall's, darker
    // Filler buildings that stand out, as "BLOCK/N" (N 1 to 4: south-west, south-east,
    // north-west, north-east): a tower of landmarkHeight metres, stepped back at the top, with a
    // mast.
    engine::CheckedArray<std::string> landmarks;
    float landmarkHeight = 42;
    // Pavement furniture keeps `clearance` metres (on the ground) from what each of these objects
    // draws itself (its position when it draws nothing) and from the position of every object
    // below them with a collider: stops, gates, pumps, doors, the objective zones.
    engine::CheckedArray<engine::Ref<engine::SceneObject>> keepClear;
    float clearance = 8;
    engine::Color groundColor{0.25f, 0.25f, 0.27f, 1};
    engine::Color pavementColor{0.62f, 0.6f, 0.56f, 1};
    engine::Color kerbColor{0.78f, 0.77f, 0.74f, 1};
    engine::Color markingColor{0.95f, 0.85f, 0.3f, 1};  // the centre lines
    engine::Color lineColor{0.93f, 0.93f, 0.9f, 1};     // lane edges, crossings, stop lines
    engine::Color wallColor{0.35f, 0.5f, 0.3f, 1};

    // Builds the district under this object.
    void created() override;

    // --- Where things are, from the fields and the object's position ---
    float pitch() const { return blockSize + streetWidth; }  // from one street line to the next
    float width() const;            // west to east, outer kerb to outer kerb
    float depth() const;            // south to north
    float lineX(int line) const;    // x of the centre of north-south street `line`
    float crossZ(int cross) const;  // z of the centre of east-west street `cross`
    engine::Vec3 blockCenter(int column, int row) const;
    StreetGraph graph() const;
    // Every crossing, arm by arm of each intersection in graph() order: two at a corner of the
    // district, three along its edge, four inside.
    std::vector<Crossing> crossings() const;

    // "C3" -> column 2, row 2 when the grid has them; nothing for any other name.
    struct Block {
        int column = 0;
        int row = 0;
    };
    std::optional<Block> parseBlock(std::string_view name) const;
    static std::string blockName(int column, int row);

    static void reflect(engine::TypeBuilder<StreetGrid>& t);

private:
    struct Area {  // on the ground, along the world axes
        float minX, minZ, maxX, maxZ;
    };
    void buildGround();
    void buildBlock(int column, int row, bool furnished, const std::vector<Area>& clear);
    void buildFiller(engine::SceneObject& block, int column, int row);
    bool isLandmark(int column, int row, int building) const;
    void buildRoof(engine::SceneObject& o, engine::Vec3 size, engine::Color wall, float kind,
                   float look);
    void buildLandmarkTop(engine::SceneObject& o, engine::Vec3 size, engine::Color wall);
    void buildFurniture(engine::SceneObject& block, int column, int row,
                        const std::vector<Area>& clear);
    void buildStreetLines();
    std::vector<Area> clearAreas() const;  // what furniture keeps away from (keepClear)
    // A new object under `parent` (this object when empty), unturned, at a world position.
    engine::Ref<engine::SceneObject> part(const std::string& name,
                                          engine::Ref<engine::SceneObject> parent,
                                          engine::Vec3 position);

    engine::Ref<Props> props_;  // the furniture the bus knocks over
};
