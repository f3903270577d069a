// Index of this file
// [SECTION] Sizes and shapes
// [SECTION] The street graph
// [SECTION] Where things are
// [SECTION] Building the district
// [SECTION] Fields

#include "platform/content/StreetGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace engine {

namespace {

// --- Sizes and shapes ---

constexpr float kPavementHeight = 0.12f;  // a kerb's height, drawn only: nothing trips on it
// Taken off each side of a building's quarter of the block, so two full-size neighbours stand 2 m
// apart.
constexpr float kBuildingGap = 1.0f;      // between a filler building and its neighbours
constexpr float kWallHeight = 2.0f;
constexpr float kLineWidth = 0.25f;
constexpr int kMaxColumns = 26;  // one letter each

// A number in [0, 1) that stays the same for the same block and building, so that every load
// of the scene builds the same district.
float scatter(int column, int row, int k) {
    // Unsigned products wrap around by definition, so a large index is harmless here. The k + 1
    // lets the third product count for k = 0 as well. A change to any of these numbers gives every
    // existing district other buildings.
    std::uint32_t x = static_cast<std::uint32_t>(column) * 73856093u ^
                      static_cast<std::uint32_t>(row) * 19349663u ^
                      static_cast<std::uint32_t>(k + 1) * 83492791u;
    // The shifts fold high bits down into the low ones, and only the low 16 are kept below.
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // The largest result is 65535 / 65536, which a float holds exactly, so 1 is never returned.
    // buildBlock relies on that when it picks a colour by index.
    return static_cast<float>(x & 0xffffu) / 65536.0f;
}

// Drawn only. The offset is from the object's own position, so callers pass half the height as y
// to stand a box on the ground.
void addBox(SceneObject& o, Vec3 size, Vec3 offset, Color color) {
    MeshRenderer& r = o.addComponent<MeshRenderer>().get();
    r.size = size;
    r.offset = offset;
    r.color = color;
}

// The blocking half of a box: callers give it the same size and centre as addBox, so that what
// stops a bus is what is seen.
void addSolid(SceneObject& o, Vec3 size, Vec3 center) {
    BoxCollider& c = o.addComponent<BoxCollider>().get();
    c.size = size;
    c.center = center;
}

}  // namespace

// --- The street graph ---

int StreetGraph::nearest(Vec3 point) const {
    // Stays -1 when the graph has no intersections; route answers that index with an empty way.
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < static_cast<int>(intersections.size()); ++i) {
        const Vec3 d = intersections[static_cast<std::size_t>(i)].position - point;
        // Height is left out, and the square root too, since squares compare in the same order.
        const float distance = d.x * d.x + d.z * d.z;
        // Strictly less, so of two equally near intersections the one with the lower index wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Dijkstra's search over the segments. The way holds both ends, so from == to gives a single
// index; an index outside the graph, or a goal that cannot be reached, gives an empty way.
std::vector<int> StreetGraph::route(int from, int to) const {
    const std::size_t n = intersections.size();
    if (from < 0 || to < 0 || static_cast<std::size_t>(from) >= n ||
        static_cast<std::size_t>(to) >= n)
        return {};
    const auto start = static_cast<std::size_t>(from), goal = static_cast<std::size_t>(to);
    constexpr float kUnreached = std::numeric_limits<float>::infinity();
    std::vector<float> distance(n, kUnreached);
    std::vector<int> previous(n, -1);
    std::vector<bool> done(n, false);
    distance[start] = 0;
    // A district has a few dozen intersections: the plain quadratic search is the quickest.
    for (;;) {
        // n stands for "none picked yet", as it is no valid index.
        std::size_t u = n;
        for (std::size_t i = 0; i < n; ++i)
            if (!done[i] && (u == n || distance[i] < distance[u])) u = i;
        // Ends when every intersection is done, when the goal is the nearest one left (its
        // distance is then final, as long as no segment has a negative length), or when the rest
        // cannot be reached.
        if (u == n || u == goal || distance[u] == kUnreached) break;
        done[u] = true;
        for (const Segment& s : segments) {
            const auto a = static_cast<std::size_t>(s.from), b = static_cast<std::size_t>(s.to);
            // A segment is written once but travelled both ways, so either end may be the one
            // being left.
            if (a != u && b != u) continue;
            const std::size_t v = a == u ? b : a;
            if (distance[u] + s.length < distance[v]) {
                distance[v] = distance[u] + s.length;
                previous[v] = static_cast<int>(u);
            }
        }
    }
    if (distance[goal] == kUnreached) return {};
    std::vector<int> way;
    // Walks back from the goal; the start's previous is still -1, which ends the loop. The indices
    // come out goal first, hence the reversal.
    for (int at = to; at >= 0; at = previous[static_cast<std::size_t>(at)]) way.push_back(at);
    std::reverse(way.begin(), way.end());
    return way;
}

// --- Where things are ---

float StreetGrid::width() const {
    // There is one more street than there are columns, as streets run along both outer edges: 3
    // columns of 40 m with 10 m streets make 120 + 40 = 160 m.
    return static_cast<float>(columns) * blockSize + static_cast<float>(columns + 1) * streetWidth;
}

float StreetGrid::depth() const {
    return static_cast<float>(rows) * blockSize + static_cast<float>(rows + 1) * streetWidth;
}

float StreetGrid::lineX(int line) const {
    return object().position().x - width() / 2 + streetWidth / 2 +
           static_cast<float>(line) * pitch();
}

// The same for the east-west streets: cross 0 is the southern edge, and z grows to the north.
float StreetGrid::crossZ(int cross) const {
    return object().position().z - depth() / 2 + streetWidth / 2 +
           static_cast<float>(cross) * pitch();
}

Vec3 StreetGrid::blockCenter(int column, int row) const {
    return {lineX(column) + pitch() / 2, object().position().y, crossZ(row) + pitch() / 2};
}

bool StreetGrid::onStreet(Vec3 point) const {
    const Vec3 centre = object().position();
    // Measured from the south-west corner, so that the first street starts at 0.
    const float x = point.x - (centre.x - width() / 2);
    const float z = point.z - (centre.z - depth() / 2);
    // Must come before the remainders: fmod of a negative number is not positive, so a point west
    // or south of the district would pass as street.
    if (x < 0 || x > width() || z < 0 || z > depth()) return false;
    // Every pitch begins with its street. With a pitch of 50 and 10 m streets, x = 57 leaves 7 and
    // is on a street; x = 73 leaves 23, so z has to decide. Pavements do not count as street.
    return std::fmod(x, pitch()) <= streetWidth || std::fmod(z, pitch()) <= streetWidth;
}

StreetGraph StreetGrid::graph() const {
    StreetGraph g;
    const float y = object().position().y;
    // Row by row from the south-west; the index arithmetic below depends on this order.
    for (int cross = 0; cross <= rows; ++cross)
        for (int line = 0; line <= columns; ++line)
            g.intersections.push_back({{lineX(line), y, crossZ(cross)}, line, cross});
    for (int cross = 0; cross <= rows; ++cross) {
        for (int line = 0; line <= columns; ++line) {
            const int here = cross * (columns + 1) + line;
            // Only the segments to the east and north are added, so each appears once, and the
            // outermost line and cross add none beyond the edge.
            if (line < columns) g.segments.push_back({here, here + 1, pitch()});
            if (cross < rows) g.segments.push_back({here, here + columns + 1, pitch()});
        }
    }
    return g;
}

// The reverse of blockName: "B3" gives column 1, row 2. Lower case, signs and spaces are refused.
std::optional<StreetGrid::Block> StreetGrid::parseBlock(std::string_view name) const {
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'Z') return std::nullopt;
    int row = 0;
    for (char c : name.substr(1)) {
        // Testing row before it grows stops a long run of digits early, before the number can
        // overflow.
        if (c < '0' || c > '9' || row > rows) return std::nullopt;
        row = row * 10 + (c - '0');
    }
    const int column = name[0] - 'A';
    // Refusing a leading zero leaves each block one spelling: "A1", not "A01".
    if (column >= columns || row < 1 || row > rows || name[1] == '0') return std::nullopt;
    return Block{column, row - 1};
}

std::string StreetGrid::blockName(int column, int row) {
    return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
}

// --- Building the district ---

void StreetGrid::created() {
    // Nothing is built from sizes that fail here. The later steps count on them: blockName needs a
    // letter for each column, and buildBlock needs room left between the pavements.
    if (columns < 1 || columns > kMaxColumns || rows < 1 || blockSize <= 2 * sidewalkWidth ||
        streetWidth <= 0 || sidewalkWidth < 0) {
        log().error(describe() + ": cannot build " + std::to_string(columns) + " x " +
                    std::to_string(rows) + " blocks of " + std::to_string(blockSize) + " m with " +
                    std::to_string(streetWidth) + " m streets and " +
                    std::to_string(sidewalkWidth) + " m pavements (1 to 26 columns, 1 row or " +
                    "more, blocks wider than their two pavements)");
        return;
    }
    // One flag per block, row by row. A name that is not a block is logged and skipped, and the
    // district is still built; a name given twice changes nothing.
    std::vector<bool> furnished(static_cast<std::size_t>(columns * rows), false);
    for (const std::string& name : reserved) {
        if (std::optional<Block> b = parseBlock(name)) {
            furnished[static_cast<std::size_t>(b->row * columns + b->column)] = true;
        } else {
            log().error(describe() + ": reserved block '" + name + "' is not a block of the " +
                        "grid (A1 to " + blockName(columns - 1, rows - 1) + ")");
        }
    }
    buildGround();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            buildBlock(column, row, furnished[static_cast<std::size_t>(row * columns + column)]);
    buildStreetLines();
}

// An empty parent means the grid's own object. Positions are in the coordinates of
// object().position(), not relative to the parent. The rotation is reset because lineX, crossZ and
// onStreet all assume streets along the axes.
Ref<SceneObject> StreetGrid::part(const std::string& name, Ref<SceneObject> parent, Vec3 position) {
    Ref<SceneObject> o = world().createObject(name, parent ? parent : objectRef());
    o->setPosition(position);
    o->setRotation({});
    return o;
}

void StreetGrid::buildGround() {
    const Vec3 c = object().position();
    const float w = width() + 2 * verge, d = depth() + 2 * verge;
    Ref<SceneObject> ground = part("Ground", {}, c);
    // The slab is 1 m thick and lowered by half of that, so its top lies at the grid's own height.
    addBox(*ground, {w, 1, d}, {0, -0.5f, 0}, groundColor);
    addSolid(*ground, {w, 1, d}, {0, -0.5f, 0});
    // The wall keeps a bus that leaves the streets inside the district.
    struct Wall {
        const char* name;
        Vec3 offset;
        Vec3 size;
    };
    // Each wall is 1 m thick and set out by half of that, so its inner face meets the ground's
    // edge. The north and south walls are 2 m longer to close the corners past the ends of the
    // other two.
    const Wall walls[] = {
        {"EdgeNorth", {0, 0, d / 2 + 0.5f}, {w + 2, kWallHeight, 1}},
        {"EdgeSouth", {0, 0, -d / 2 - 0.5f}, {w + 2, kWallHeight, 1}},
        {"EdgeEast", {w / 2 + 0.5f, 0, 0}, {1, kWallHeight, d}},
        {"EdgeWest", {-w / 2 - 0.5f, 0, 0}, {1, kWallHeight, d}},
    };
    for (const Wall& wall : walls) {
        Ref<SceneObject> o = part(wall.name, {}, c + wall.offset);
        addBox(*o, wall.size, {0, kWallHeight / 2, 0}, wallColor);
        addSolid(*o, wall.size, {0, kWallHeight / 2, 0});
    }
}

void StreetGrid::buildBlock(int column, int row, bool furnished) {
    const Vec3 centre = blockCenter(column, row);
    Ref<SceneObject> block = part(blockName(column, row), {}, centre);
    // From the block's centre to the middle of a strip: a 40 m block with 3 m pavements gives
    // 18.5, a strip from 17 to 20.
    const float along = (blockSize - sidewalkWidth) / 2;
    // The east and west strips have only this length, so they do not overlap the other two at the
    // corners.
    const float inner = blockSize - 2 * sidewalkWidth;
    struct Strip {
        const char* name;
        Vec3 offset;
        Vec3 size;
    };
    const Strip strips[] = {
        {"PavementNorth", {0, 0, along}, {blockSize, kPavementHeight, sidewalkWidth}},
        {"PavementSouth", {0, 0, -along}, {blockSize, kPavementHeight, sidewalkWidth}},
        {"PavementEast", {along, 0, 0}, {sidewalkWidth, kPavementHeight, inner}},
        {"PavementWest", {-along, 0, 0}, {sidewalkWidth, kPavementHeight, inner}},
    };
    for (const Strip& s : strips) {
        Ref<SceneObject> o = part(s.name, block, centre + s.offset);
        addBox(*o, s.size, {}, pavementColor);
        o->addComponent<NavMeshSurface>()->size = s.size;
    }
    // Comes after the pavements, so a reserved block still has them to walk on and only its inside
    // is left empty.
    if (furnished) return;
    // Four buildings, one to a quarter of the block, each of its own size, height and colour.
    const float quarter = inner / 2;
    // With inner = 34, a quarter is 17 and room is 15, so buildings measure from 10.5 to just
    // under 15 m a side.
    const float room = quarter - 2 * kBuildingGap;
    int k = 0;
    for (float zSide : {-1.0f, 1.0f}) {
        for (float xSide : {-1.0f, 1.0f}) {
            // Each building owns four numbers, 4k to 4k + 3, for width, depth, height and colour.
            // A fifth would need a wider stride, or it would repeat the next building's first.
            const float w = room * (0.7f + 0.3f * scatter(column, row, 4 * k));
            const float d = room * (0.7f + 0.3f * scatter(column, row, 4 * k + 1));
            const float h = minHeight + (maxHeight - minHeight) * scatter(column, row, 4 * k + 2);
            const Color color =
                buildingColors.empty()
                    ? Color{0.6f, 0.6f, 0.6f, 1}
                    : buildingColors[static_cast<int>(scatter(column, row, 4 * k + 3) *
                                                      static_cast<float>(buildingColors.size()))];
            // Raised before the name is made: the numbers above use 0 to 3, the names run from
            // Building1 to Building4.
            ++k;
            Ref<SceneObject> o = part("Building" + std::to_string(k), block,
                                      centre + Vec3{xSide * quarter / 2, 0, zSide * quarter / 2});
            addBox(*o, {w, h, d}, {0, h / 2, 0}, color);
            addSolid(*o, {w, h, d}, {0, h / 2, 0});
        }
    }
}

// One marking down the middle of every street, unbroken across the junctions. They have no
// collider, so nothing bumps into them.
void StreetGrid::buildStreetLines() {
    const Vec3 c = object().position();
    Ref<SceneObject> lines = part("StreetLines", {}, c);
    for (int line = 0; line <= columns; ++line) {
        Ref<SceneObject> o = part("NS" + std::to_string(line), lines, {lineX(line), c.y, c.z});
        // Raised by half its thickness, so the marking lies on the ground's surface instead of
        // sharing its plane.
        addBox(*o, {kLineWidth, 0.02f, depth()}, {0, 0.01f, 0}, markingColor);
    }
    for (int cross = 0; cross <= rows; ++cross) {
        Ref<SceneObject> o = part("EW" + std::to_string(cross), lines, {c.x, c.y, crossZ(cross)});
        addBox(*o, {width(), 0.02f, kLineWidth}, {0, 0.01f, 0}, markingColor);
    }
}

// --- Fields ---

void StreetGrid::reflect(TypeBuilder<StreetGrid>& t) {
    // Scene files are checked against these names, so changing a string here breaks the files that
    // use it.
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
        .field("groundColor", &StreetGrid::groundColor)
        .field("pavementColor", &StreetGrid::pavementColor)
        .field("markingColor", &StreetGrid::markingColor)
        .field("wallColor", &StreetGrid::wallColor);
}

}  // namespace engine
