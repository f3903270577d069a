// Index of this file
// [SECTION] Sizes and shapes
// [SECTION] Where things are
// [SECTION] Building the district: ground, pavements and kerbs
// [SECTION] Filler buildings
// [SECTION] Pavement furniture
// [SECTION] Street markings
// [SECTION] Fields

#include "town/StreetGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/SceneHash.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "town/StreetGeometry.h"

using namespace engine;

namespace {

// --- Sizes and shapes ---

constexpr float kPavementHeight = 0.12f;  // a kerb's height, drawn only: nothing trips on it
constexpr float kBuildingGap = 1.0f;      // between a filler building and its neighbours
constexpr float kWallHeight = 2.0f;
// The edge drawn as scenery: the wall as a hedge this high, and beyond it a row of trees this far
// apart, this far out (and up to two metres more).
constexpr float kHedgeHeight = 3.2f, kEdgeTreeSpacing = 10, kEdgeTreesOut = 3;
constexpr float kLineWidth = 0.25f;
constexpr int kMaxColumns = 26;  // one letter each

// Kerbs: a light edge along each pavement's street side, a little above the pavement.
constexpr float kKerbWidth = 0.25f;
constexpr float kKerbRise = 0.02f;
// Markings: the lane edge lines run inside the kerbs; the crossings lie a little off the
// intersection, between the corners' kerbs and the stop lines.
constexpr float kMarkingHeight = 0.02f;  // over the road, under the zones' painted boxes
constexpr float kEdgeWidth = 0.15f;
constexpr float kEdgeInset = 0.5f;  // from the kerb to the middle of the edge line
// Filler buildings: a roof edge, a step at the door of the middle shop front (the "building"
// shape draws that door 2.6 m off the face's middle) and awnings over some shop fronts.
constexpr float kRoofEdge = 0.5f;
constexpr float kDoorAcross = 2.6f;
constexpr float kAwningShare = 0.45f;
constexpr int kAwningColorCount = 5;
constexpr Color kAwningColors[kAwningColorCount] = {{0.86f, 0.26f, 0.21f, 1},
                                                    {0.15f, 0.62f, 0.38f, 1},
                                                    {0.16f, 0.45f, 0.75f, 1},
                                                    {0.95f, 0.6f, 0.1f, 1},
                                                    {0.6f, 0.3f, 0.7f, 1}};
// Roofs: on buildings up to kPitchedHeight, kPitchedShare of them pitched, rising kRoofRise of
// their depth to at most kHighestPitch; of the flat ones, kPlantRoomShare carry a plant room.
constexpr float kPitchedHeight = 14;
constexpr float kPitchedShare = 0.55f;
constexpr float kRoofRise = 0.25f;
constexpr float kHighestPitch = 4.5f;
constexpr float kPlantRoomShare = 0.4f;
// Landmarks stand on a smaller footprint than their neighbours, with a beacon on their mast.
constexpr float kLandmarkFootprint = 0.75f;
constexpr Color kBeaconColor{1.0f, 0.25f, 0.2f, 1};
constexpr Color kYardColor{0.45f, 0.44f, 0.42f, 1};
constexpr Color kStepColor{0.7f, 0.68f, 0.64f, 1};
// Pavement furniture, on every side of a block, kept off the corners where the crossings land:
// two lamps, two trees and on about half the sides a bench with a bin.
constexpr float kLampFromMiddle = 21;
constexpr float kTreeFromMiddle = 10.5f;
constexpr float kSeatFromMiddle = 3.5f;
constexpr float kNoSeatShare = 0.5f;
constexpr float kNoTreeShare = 0.15f;
constexpr float kTallTreeShare = 0.7f;  // a second, smaller crown on top
constexpr int kTreeGreenCount = 3;
constexpr Color kTreeGreens[kTreeGreenCount] = {
    {0.25f, 0.56f, 0.23f, 1}, {0.33f, 0.6f, 0.17f, 1}, {0.18f, 0.45f, 0.2f, 1}};
constexpr Color kTrunkColor{0.43f, 0.3f, 0.22f, 1};
constexpr Color kMetalColor{0.3f, 0.32f, 0.34f, 1};
constexpr Color kLampColor{1.0f, 0.95f, 0.75f, 1};
constexpr float kLampHalo = 0.9f;  // metres
constexpr float kLampPool = 9;
constexpr Color kLampLight{1.0f, 0.82f, 0.55f, 0.45f};
constexpr Color kBenchColor{0.55f, 0.38f, 0.26f, 1};
constexpr Color kBinColor{0.2f, 0.32f, 0.3f, 1};

// A number in [0, 1) that stays the same for the same block and building, so that every load
// of the scene builds the same district.
float scatter(int column, int row, int k) {
    std::uint32_t x = static_cast<std::uint32_t>(column) * 73856093u ^
                      static_cast<std::uint32_t>(row) * 19349663u ^
                      static_cast<std::uint32_t>(k + 1) * 83492791u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<float>(x & 0xffffu) / 65536.0f;
}

Color shade(Color c, float f) {
    return {std::min(c.r * f, 1.0f), std::min(c.g * f, 1.0f), std::min(c.b * f, 1.0f), c.a};
}

// One of `colors` by a number in [0, 1); `none` when there are none.
Color pick(const CheckedArray<Color>& colors, float at, Color none) {
    if (colors.empty()) return none;
    const int n = colors.size();
    return colors[std::min(static_cast<int>(at * static_cast<float>(n)), n - 1)];
}

MeshRenderer& addShape(SceneObject& o, const char* shape, Vec3 size, Vec3 offset, Color color) {
    MeshRenderer& r = o.addComponent<MeshRenderer>().get();
    r.shape = shape;
    r.size = size;
    r.offset = offset;
    r.color = color;
    return r;
}

void addSolid(SceneObject& o, Vec3 size, Vec3 center) {
    BoxCollider& c = o.addComponent<BoxCollider>().get();
    c.size = size;
    c.center = center;
}

}  // namespace

// --- Where things are ---

float StreetGrid::width() const {
    return static_cast<float>(columns) * blockSize + static_cast<float>(columns + 1) * streetWidth;
}

float StreetGrid::depth() const {
    return static_cast<float>(rows) * blockSize + static_cast<float>(rows + 1) * streetWidth;
}

float StreetGrid::lineX(int line) const {
    return object().position().x - width() / 2 + streetWidth / 2 +
           static_cast<float>(line) * pitch();
}

float StreetGrid::crossZ(int cross) const {
    return object().position().z - depth() / 2 + streetWidth / 2 +
           static_cast<float>(cross) * pitch();
}

Vec3 StreetGrid::blockCenter(int column, int row) const {
    return {lineX(column) + pitch() / 2, object().position().y, crossZ(row) + pitch() / 2};
}

StreetGraph StreetGrid::graph() const {
    StreetGraph g;
    const float y = object().position().y;
    for (int cross = 0; cross <= rows; ++cross)
        for (int line = 0; line <= columns; ++line)
            g.intersections.push_back({{lineX(line), y, crossZ(cross)}, line, cross});
    return g;
}

std::vector<StreetGrid::Crossing> StreetGrid::crossings() const {
    std::vector<Crossing> out;
    const StreetGraph g = graph();
    const float fromIntersection =
        streetWidth / 2 + StreetGeometry::kCrossingGap + StreetGeometry::kCrossingDepth / 2;
    const float toStopLine = StreetGeometry::kCrossingDepth / 2 + StreetGeometry::kStopGap +
                             StreetGeometry::kStopDepth / 2;
    for (int i = 0; i < static_cast<int>(g.intersections.size()); ++i) {
        const StreetGraph::Intersection& at = g.intersections[static_cast<std::size_t>(i)];
        struct Arm {
            Vec3 along;
            bool exists;
        };
        const Arm arms[] = {{{0, 0, 1}, at.cross < rows},
                            {{1, 0, 0}, at.line < columns},
                            {{0, 0, -1}, at.cross > 0},
                            {{-1, 0, 0}, at.line > 0}};
        for (const Arm& arm : arms) {
            if (!arm.exists) continue;
            // Traffic keeps right: the lane arriving along -along lies on its right-hand side.
            const Vec3 arrivingRight{-arm.along.z, 0, arm.along.x};
            const Vec3 centre = at.position + arm.along * fromIntersection;
            out.push_back({centre, arm.along, streetWidth, StreetGeometry::kCrossingDepth,
                           centre + arm.along * toStopLine + arrivingRight * (streetWidth / 4), i});
        }
    }
    return out;
}

std::optional<StreetGrid::Block> StreetGrid::parseBlock(std::string_view name) const {
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'Z') return std::nullopt;
    int row = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9' || row > rows) return std::nullopt;
        row = row * 10 + (c - '0');
    }
    const int column = name[0] - 'A';
    if (column >= columns || row < 1 || row > rows || name[1] == '0') return std::nullopt;
    return Block{column, row - 1};
}

std::string StreetGrid::blockName(int column, int row) {
    return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
}

// --- Building the district: ground, pavements and kerbs ---

void StreetGrid::created() {
    if (columns < 1 || columns > kMaxColumns || rows < 1 || blockSize <= 2 * sidewalkWidth ||
        streetWidth <= 0 || sidewalkWidth < 0) {
        log().error(describe() + ": cannot build " + std::to_string(columns) + " x " +
                    std::to_string(rows) + " blocks of " + std::to_string(blockSize) + " m with " +
                    std::to_string(streetWidth) + " m streets and " +
                    std::to_string(sidewalkWidth) + " m pavements (1 to 26 columns, 1 row or " +
                    "more, blocks wider than their two pavements)");
        return;
    }
    // What the bus can knock over, kept by the ground under it (with a street's width round).
    Ref<SceneObject> props = part("Props", {}, object().position());
    props->tag = kDisplayOnlyTag;  // it only shows: the scene plays the same with it or without
    props_ = props->addComponent<Props>();
    props_->setGround({lineX(0) - pitch(), 0, crossZ(0) - pitch()}, pitch(), columns + 2, rows + 2);
    std::vector<bool> furnished(static_cast<std::size_t>(columns * rows), false);
    for (const std::string& name : reserved) {
        if (std::optional<Block> b = parseBlock(name)) {
            furnished[static_cast<std::size_t>(b->row * columns + b->column)] = true;
        } else {
            log().error(describe() + ": reserved block '" + name + "' is not a block of the " +
                        "grid (A1 to " + blockName(columns - 1, rows - 1) + ")");
        }
    }
    for (const std::string& name : landmarks) {
        const std::size_t slash = name.find('/');
        const std::optional<Block> b =
            slash == std::string::npos ? std::nullopt : parseBlock(name.substr(0, slash));
        const std::string building = slash == std::string::npos ? "" : name.substr(slash + 1);
        if (!b || building.size() != 1 || building[0] < '1' || building[0] > '4' ||
            furnished[static_cast<std::size_t>(b->row * columns + b->column)])
            log().error(describe() + ": landmark '" + name + "' is not BLOCK/N of a filler " +
                        "block of the grid (A1 to " + blockName(columns - 1, rows - 1) +
                        ", not reserved) and one of its buildings 1 to 4");
    }
    const std::vector<Area> clear = clearAreas();
    buildGround();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            buildBlock(column, row, furnished[static_cast<std::size_t>(row * columns + column)],
                       clear);
    buildStreetLines();
}

Ref<SceneObject> StreetGrid::part(const std::string& name, Ref<SceneObject> parent, Vec3 position) {
    Ref<SceneObject> o = world().createObject(name, parent ? parent : objectRef());
    o->setPosition(position);
    o->setRotation({});
    return o;
}

std::vector<StreetGrid::Area> StreetGrid::clearAreas() const {
    std::vector<Area> areas;
    auto point = [](Vec3 p) { return Area{p.x, p.z, p.x, p.z}; };
    std::vector<Ref<SceneObject>> open;
    for (const Ref<SceneObject>& r : keepClear) {
        const SceneObject* o = r.tryGet();
        if (!o) {
            log().warning(describe() + ": an object of keepClear is missing; furniture ignores it");
            continue;
        }
        std::optional<Area> drawn;
        for (const Ref<Component>& c : o->components()) {
            const MeshRenderer* m = refCast<MeshRenderer>(c).tryGet();
            if (!m) continue;
            for (float a : {-0.5f, 0.5f}) {
                for (float b : {-0.5f, 0.5f}) {
                    const Vec3 p =
                        o->position() +
                        o->rotation() * (m->offset + Vec3{a * m->size.x, 0, b * m->size.z});
                    drawn = drawn ? Area{std::min(drawn->minX, p.x), std::min(drawn->minZ, p.z),
                                         std::max(drawn->maxX, p.x), std::max(drawn->maxZ, p.z)}
                                  : point(p);
                }
            }
        }
        areas.push_back(drawn ? *drawn : point(o->position()));
        open.insert(open.end(), o->children().begin(), o->children().end());
    }
    while (!open.empty()) {
        const Ref<SceneObject> r = open.back();
        open.pop_back();
        const SceneObject* o = r.tryGet();
        if (!o) continue;
        if (o->getComponent<Collider>()) areas.push_back(point(o->position()));
        open.insert(open.end(), o->children().begin(), o->children().end());
    }
    return areas;
}

void StreetGrid::buildGround() {
    const Vec3 c = object().position();
    const float w = width() + 2 * verge, d = depth() + 2 * verge;
    Ref<SceneObject> ground = part("Ground", {}, c);
    addShape(*ground, "box", {w, 1, d}, {0, -0.5f, 0}, groundColor);
    addSolid(*ground, {w, 1, d}, {0, -0.5f, 0});
    // The wall keeps a bus that leaves the streets inside the district; it is drawn as a hedge
    // with a row of trees beyond, so that the town ends in scenery, not at a line on the grass.
    struct Wall {
        const char* name;
        Vec3 offset;
        Vec3 size;
        Vec3 out;  // away from the district
    };
    const Wall walls[] = {
        {"EdgeNorth", {0, 0, d / 2 + 0.5f}, {w + 2, kWallHeight, 1}, {0, 0, 1}},
        {"EdgeSouth", {0, 0, -d / 2 - 0.5f}, {w + 2, kWallHeight, 1}, {0, 0, -1}},
        {"EdgeEast", {w / 2 + 0.5f, 0, 0}, {1, kWallHeight, d}, {1, 0, 0}},
        {"EdgeWest", {-w / 2 - 0.5f, 0, 0}, {1, kWallHeight, d}, {-1, 0, 0}},
    };
    for (int k = 0; k < 4; ++k) {
        const Wall& wall = walls[k];
        Ref<SceneObject> o = part(wall.name, {}, c + wall.offset);
        addShape(*o, "box", {wall.size.x, kHedgeHeight, wall.size.z}, {0, kHedgeHeight / 2, 0},
                 wallColor);
        addSolid(*o, wall.size, {0, kWallHeight / 2, 0});
        const Vec3 along{wall.out.z, 0, wall.out.x};
        const float length = wall.out.x != 0 ? wall.size.z : wall.size.x;
        const int trees = static_cast<int>(length / kEdgeTreeSpacing);
        for (int t = 0; t <= trees; ++t) {
            const float look = scatter(k, t, 900);
            const Vec3 base = along * ((static_cast<float>(t) - trees / 2.0f) * kEdgeTreeSpacing) +
                              wall.out * (kEdgeTreesOut + 2 * look);
            // Crowns only, their trunks behind the hedge: one shape a tree, for the window's sake.
            const float crown = 5.5f + 2 * scatter(k, t, 901);
            addShape(*o, "sphere", {crown, crown, crown}, base + Vec3{0, 0.8f + crown * 0.45f, 0},
                     kTreeGreens[static_cast<int>(look * kTreeGreenCount) % kTreeGreenCount]);
        }
    }
}

void StreetGrid::buildBlock(int column, int row, bool furnished, const std::vector<Area>& clear) {
    const Vec3 centre = blockCenter(column, row);
    Ref<SceneObject> block = part(blockName(column, row), {}, centre);
    const float along = (blockSize - sidewalkWidth) / 2;
    const float inner = blockSize - 2 * sidewalkWidth;
    const float kerbAt = sidewalkWidth / 2 - kKerbWidth / 2;  // from the strip's middle
    struct Strip {
        const char* name;
        Vec3 offset;
        Vec3 size;
        Vec3 kerbOffset;
        Vec3 kerbSize;
    };
    // The north and south strips run the block's width; the east and west ones fit between them
    // and their kerbs meet the others' at the corners.
    const float kerbHeight = kPavementHeight + 2 * kKerbRise;
    const Strip strips[] = {
        {"PavementNorth",
         {0, 0, along},
         {blockSize, kPavementHeight, sidewalkWidth},
         {0, kKerbRise, kerbAt},
         {blockSize, kerbHeight, kKerbWidth}},
        {"PavementSouth",
         {0, 0, -along},
         {blockSize, kPavementHeight, sidewalkWidth},
         {0, kKerbRise, -kerbAt},
         {blockSize, kerbHeight, kKerbWidth}},
        {"PavementEast",
         {along, 0, 0},
         {sidewalkWidth, kPavementHeight, inner},
         {kerbAt, kKerbRise, 0},
         {kKerbWidth, kerbHeight, blockSize - 2 * kKerbWidth}},
        {"PavementWest",
         {-along, 0, 0},
         {sidewalkWidth, kPavementHeight, inner},
         {-kerbAt, kKerbRise, 0},
         {kKerbWidth, kerbHeight, blockSize - 2 * kKerbWidth}},
    };
    for (const Strip& s : strips) {
        Ref<SceneObject> o = part(s.name, block, centre + s.offset);
        addShape(*o, "box", s.size, {}, pavementColor);
        addShape(*o, "box", s.kerbSize, s.kerbOffset, kerbColor);
        o->addComponent<NavMeshSurface>()->size = s.size;
    }
    buildFurniture(*block, column, row, clear);
    if (!furnished) buildFiller(*block, column, row);
}

// --- Filler buildings ---

void StreetGrid::buildFiller(SceneObject& block, int column, int row) {
    const Vec3 centre = block.position();
    const float inner = blockSize - 2 * sidewalkWidth;
    Ref<SceneObject> yard = part("Yard", block.self(), centre);
    addShape(*yard, "box", {inner, 0.1f, inner}, {}, kYardColor);
    // Four buildings, one to a quarter of the block, each of its own size, height, colour and
    // roof, with their shop fronts and doors towards the street north or south of them.
    const float quarter = inner / 2;
    const float room = quarter - 2 * kBuildingGap;
    int k = 0;
    for (float zSide : {-1.0f, 1.0f}) {
        for (float xSide : {-1.0f, 1.0f}) {
            const bool landmark = isLandmark(column, row, k + 1);
            const float slim = landmark ? kLandmarkFootprint : 1.0f;
            const float w = slim * room * (0.7f + 0.3f * scatter(column, row, 4 * k));
            const float d = slim * room * (0.7f + 0.3f * scatter(column, row, 4 * k + 1));
            const float h =
                landmark ? landmarkHeight
                         : minHeight + (maxHeight - minHeight) * scatter(column, row, 4 * k + 2);
            const Color color = pick(buildingColors, scatter(column, row, 4 * k + 3),
                                     Color{0.6f, 0.6f, 0.6f, 1});
            const float awning = scatter(column, row, 40 + k);
            const float roof = scatter(column, row, 50 + k);
            ++k;
            // Pushed towards the block's corner, so that the gap between buildings faces in.
            Ref<SceneObject> o =
                part("Building" + std::to_string(k), block.self(),
                     centre + Vec3{xSide * (quarter - w / 2 - kBuildingGap), 0,
                                   zSide * (quarter - d / 2 - kBuildingGap)});
            // The shape's shop front is its +z side: turned to the street.
            addShape(*o, "building", {w, h, d}, {0, h / 2, 0}, color).rotation = {
                0, zSide > 0 ? 0.0f : 180.0f, 0};
            addSolid(*o, {w, h, d}, {0, h / 2, 0});
            if (landmark) {
                buildLandmarkTop(*o, {w, h, d}, color);
            } else {
                buildRoof(*o, {w, h, d}, color, roof, scatter(column, row, 60 + k));
            }
            const float face = zSide * d / 2;
            addShape(*o, "box", {1.6f, 0.12f, 0.7f}, {zSide * kDoorAcross, 0.06f, face + zSide * 0.35f},
                     kStepColor);
            if (awning < kAwningShare) {
                // The wedge's high back against the wall, its low edge out over the step.
                MeshRenderer& a = addShape(
                    *o, "wedge", {w - 1, 0.6f, 1.5f}, {0, 2.9f, face + zSide * 0.75f},
                    kAwningColors[static_cast<int>(awning / kAwningShare * kAwningColorCount)]);
                a.rotation = {0, zSide > 0 ? 0.0f : 180.0f, 0};
            }
        }
    }
}

bool StreetGrid::isLandmark(int column, int row, int building) const {
    const std::string name = blockName(column, row) + "/" + std::to_string(building);
    return std::find(landmarks.begin(), landmarks.end(), name) != landmarks.end();
}

// A flat roof behind a parapet, with a plant room on some; on low buildings, a pitched roof of
// two wedges meeting at a ridge along the building, or a shallow one sloping to the back.
void StreetGrid::buildRoof(SceneObject& o, Vec3 size, Color wall, float kind, float look) {
    const float w = size.x, h = size.y, d = size.z;
    const Color tiles = pick(roofColors, look, shade(wall, 0.6f));
    if (kind < kPitchedShare && h <= kPitchedHeight) {
        const float rise = std::min(kRoofRise * d, kHighestPitch);
        for (float half : {-1.0f, 1.0f})
            addShape(o, "wedge", {w + 0.4f, rise, d / 2 + 0.2f}, {0, h + rise / 2, half * d / 4},
                     tiles)
                .rotation = {0, half > 0 ? 0.0f : 180.0f, 0};
        return;
    }
    addShape(o, "box", {w + 0.4f, kRoofEdge, d + 0.4f}, {0, h + kRoofEdge / 2 - 0.1f, 0},
             shade(wall, 0.7f));
    if (kind > 1 - kPlantRoomShare) {
        const float across = 0.3f + 0.2f * look;
        addShape(o, "box", {w * across, 2.4f, d * 0.3f},
                 {w * (look - 0.5f) * 0.4f, h + 1.2f, -d * 0.15f}, shade(wall, 0.85f));
    }
}

// A landmark's top: two steps back, each a storey high, and a mast.
void StreetGrid::buildLandmarkTop(SceneObject& o, Vec3 size, Color wall) {
    const float w = size.x, h = size.y, d = size.z;
    addShape(o, "box", {w + 0.6f, kRoofEdge, d + 0.6f}, {0, h + kRoofEdge / 2 - 0.1f, 0},
             shade(wall, 0.6f));
    addShape(o, "building", {w * 0.7f, 4, d * 0.7f}, {0, h + 2, 0}, shade(wall, 0.9f));
    addShape(o, "box", {w * 0.7f + 0.4f, kRoofEdge, d * 0.7f + 0.4f}, {0, h + 4.2f, 0},
             shade(wall, 0.6f));
    addShape(o, "box", {w * 0.4f, 3, d * 0.4f}, {0, h + 5.9f, 0}, shade(wall, 0.75f));
    addShape(o, "cylinder", {0.3f, 8, 0.3f}, {0, h + 11.4f, 0}, kMetalColor);
    addShape(o, "sphere", {0.7f, 0.7f, 0.7f}, {0, h + 15.5f, 0}, kBeaconColor).lit = false;
}

// --- Pavement furniture ---

void StreetGrid::buildFurniture(SceneObject& block, int column, int row,
                                const std::vector<Area>& clear) {
    const Vec3 centre = block.position();
    Ref<SceneObject> o = part("Furniture", block.self(), centre);
    struct Side {
        Vec3 out;    // towards the street
        Vec3 along;  // along the kerb
    };
    const Side sides[] = {{{0, 0, 1}, {1, 0, 0}},
                          {{1, 0, 0}, {0, 0, -1}},
                          {{0, 0, -1}, {-1, 0, 0}},
                          {{-1, 0, 0}, {0, 0, 1}}};
    for (int side = 0; side < 4; ++side) {
        const Side& s = sides[side];
        // A point `a` along the side from its middle, `k` in from the kerb, `y` up.
        auto at = [&](float a, float k, float y) {
            return s.along * a + s.out * (blockSize / 2 - k) + Vec3{0, y, 0};
        };
        auto sized = [](Vec3 axis, float alongAxis, float height, float across) {
            return axis.x != 0 ? Vec3{alongAxis, height, across} : Vec3{across, height, alongAxis};
        };
        auto free = [&](float a, float k) {
            const Vec3 p = centre + at(a, k, 0);
            return std::none_of(clear.begin(), clear.end(), [&](const Area& c) {
                const float dx = std::max({c.minX - p.x, 0.0f, p.x - c.maxX});
                const float dz = std::max({c.minZ - p.z, 0.0f, p.z - c.maxZ});
                return dx * dx + dz * dz < clearance * clearance;
            });
        };
        const int seed = 100 + 10 * side;
        // Every piece is a primitive or two: the window draws each one on every frame.
        // Each piece the bus can knock over, by its shapes, its foot and its size round.
        const auto piece = [&](std::vector<Ref<MeshRenderer>> shapes, float a, float k,
                               float radius) {
            if (Props* props = props_.tryGet()) props->add(std::move(shapes), centre + at(a, k, 0), radius);
        };
        for (float a : {-kLampFromMiddle, kLampFromMiddle}) {
            if (!free(a, 0.9f)) continue;
            MeshRenderer& post = addShape(*o, "box", {0.14f, 6, 0.14f}, at(a, 0.9f, 3), kMetalColor);
            MeshRenderer& lamp =
                addShape(*o, "box", sized(s.out, 0.8f, 0.14f, 0.3f), at(a, 0.55f, 5.9f), kLampColor);
            lamp.lit = false;
            lamp.glow = kLampHalo;
            piece({post.self<MeshRenderer>(), lamp.self<MeshRenderer>()}, a, 0.9f, 0.2f);
            // Its light on the pavement and the kerb side of the road, drawn after dark only.
            addShape(*o, "glow", {kLampPool, 1, kLampPool}, at(a, 0.2f, 0.14f), kLampLight);
        }
        for (int t = 0; t < 2; ++t) {
            const float a = t == 0 ? -kTreeFromMiddle : kTreeFromMiddle;
            const float look = scatter(column, row, seed + t);
            if (look < kNoTreeShare || !free(a, 1.5f)) continue;
            const Color green =
                kTreeGreens[static_cast<int>(look * kTreeGreenCount) % kTreeGreenCount];
            const float crown = 2.3f + 0.5f * scatter(column, row, seed + 2 + t);
            std::vector<Ref<MeshRenderer>> tree;
            tree.push_back(addShape(*o, "box", {0.3f, 2.6f, 0.3f}, at(a, 1.5f, 1.3f), kTrunkColor)
                               .self<MeshRenderer>());
            tree.push_back(addShape(*o, "sphere", {crown, crown * 0.9f, crown}, at(a, 1.5f, 3.6f), green)
                               .self<MeshRenderer>());
            if (look > kTallTreeShare)
                tree.push_back(addShape(*o, "sphere", {1.7f, 1.6f, 1.7f}, at(a + 0.3f, 1.5f, 4.7f),
                                        shade(green, 1.15f))
                                   .self<MeshRenderer>());
            piece(std::move(tree), a, 1.5f, 0.3f);
        }
        // On every other side or so, a bench facing the street and a bin, on either side of the
        // middle.
        const float seat = scatter(column, row, seed + 4);
        if (seat < kNoSeatShare) continue;
        const float benchAt = seat < (1 + kNoSeatShare) / 2 ? -kSeatFromMiddle : kSeatFromMiddle;
        if (free(benchAt, 1.1f)) {
            MeshRenderer& bench = addShape(*o, "box", sized(s.along, 1.8f, 0.45f, 0.45f),
                                           at(benchAt, 1.0f, 0.225f), kBenchColor);
            MeshRenderer& back = addShape(*o, "box", sized(s.along, 1.8f, 0.5f, 0.08f),
                                          at(benchAt, 1.2f, 0.7f), kBenchColor);
            piece({bench.self<MeshRenderer>(), back.self<MeshRenderer>()}, benchAt, 1.1f, 0.9f);
        }
        if (free(-benchAt, 0.5f))
            piece({addShape(*o, "cylinder", {0.5f, 0.9f, 0.5f}, at(-benchAt, 0.5f, 0.45f), kBinColor)
                       .self<MeshRenderer>()},
                  -benchAt, 0.5f, 0.25f);
    }
}

// --- Street markings ---

void StreetGrid::buildStreetLines() {
    const Vec3 c = object().position();
    Ref<SceneObject> lines = part("StreetLines", {}, c);
    // Along each street block, from stop line to stop line: the centre line and a lane edge line
    // inside each kerb. Markings are planes a little over the road: two triangles each.
    const float start = streetWidth / 2 + StreetGeometry::kCrossingGap +
                        StreetGeometry::kCrossingDepth + StreetGeometry::kStopGap;
    const float length = pitch() - 2 * start;
    const float edge = streetWidth / 2 - kEdgeInset;
    std::vector<Ref<SceneObject>> streets;  // north-south ones by line, then east-west by cross
    for (int line = 0; line <= columns; ++line) {
        Ref<SceneObject> o = part("NS" + std::to_string(line), lines, {lineX(line), c.y, c.z});
        streets.push_back(o);
        for (int cross = 0; cross < rows && length > 0; ++cross) {
            const float z = crossZ(cross) + pitch() / 2 - c.z;
            addShape(*o, "plane", {kLineWidth, 1, length}, {0, kMarkingHeight, z}, markingColor);
            for (float x : {-edge, edge})
                addShape(*o, "plane", {kEdgeWidth, 1, length}, {x, kMarkingHeight, z}, lineColor);
        }
    }
    for (int cross = 0; cross <= rows; ++cross) {
        Ref<SceneObject> o = part("EW" + std::to_string(cross), lines, {c.x, c.y, crossZ(cross)});
        streets.push_back(o);
        for (int line = 0; line < columns && length > 0; ++line) {
            const float x = lineX(line) + pitch() / 2 - c.x;
            addShape(*o, "plane", {length, 1, kLineWidth}, {x, kMarkingHeight, 0}, markingColor);
            for (float z : {-edge, edge})
                addShape(*o, "plane", {length, 1, kEdgeWidth}, {x, kMarkingHeight, z}, lineColor);
        }
    }
    const StreetGraph g = graph();
    for (const Crossing& x : crossings()) {
        const StreetGraph::Intersection& at =
            g.intersections[static_cast<std::size_t>(x.intersection)];
        const bool northSouth = x.along.x == 0;
        SceneObject& street =
            *streets[static_cast<std::size_t>(northSouth ? at.line : columns + 1 + at.cross)];
        const Vec3 offset = x.centre - street.position() + Vec3{0, kMarkingHeight, 0};
        // The stripes run along the plane's z: turned a quarter for an east-west street.
        addShape(street, "crossing", {x.width, 1, x.depth}, offset, lineColor).rotation = {
            0, northSouth ? 0.0f : 90.0f, 0};
        const float across = streetWidth / 2 - kLineWidth;
        addShape(street, "plane",
                 northSouth ? Vec3{across, 1, StreetGeometry::kStopDepth}
                            : Vec3{StreetGeometry::kStopDepth, 1, across},
                 x.stopLine - street.position() + Vec3{0, kMarkingHeight, 0}, lineColor);
    }
}

// --- Fields ---

void StreetGrid::reflect(TypeBuilder<StreetGrid>& t) {
    t.field("columns", &StreetGrid::columns)
        .field("rows", &StreetGrid::rows)
        .field("blockSize", &StreetGrid::blockSize)
        .field("streetWidth", &StreetGrid::streetWidth)
        .field("sidewalkWidth", &StreetGrid::sidewalkWidth)
        .field("verge", &StreetGrid::verge)
        .field("minHeight", &StreetGrid::minHeight)
        .field("maxHeight", &StreetGrid::maxHeight)
        .field("reserved", &StreetGrid::reserved)
        .field("buildingColors", &StreetGrid::buildingColors)
        .field("roofColors", &StreetGrid::roofColors)
        .field("landmarks", &StreetGrid::landmarks)
        .field("landmarkHeight", &StreetGrid::landmarkHeight)
        .positive(500)
        .field("keepClear", &StreetGrid::keepClear)
        .field("clearance", &StreetGrid::clearance)
        .field("groundColor", &StreetGrid::groundColor)
        .field("pavementColor", &StreetGrid::pavementColor)
        .field("kerbColor", &StreetGrid::kerbColor)
        .field("markingColor", &StreetGrid::markingColor)
        .field("lineColor", &StreetGrid::lineColor)
        .field("wallColor", &StreetGrid::wallColor);
}
