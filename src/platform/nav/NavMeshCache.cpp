/*
 * Stores a mesh as one header followed by the bytes of mesh.save(), and takes it back only after
 * recomputing what the header claims. Both directions share the two hash functions: write fills
 * the header from them, read compares against them and hands the bytes to mesh.load last. Since
 * the settings are in the header and not in the name, a mesh built with other settings replaces
 * the file of the same geometry instead of adding one.
 */
#include "platform/nav/NavMeshCache.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace engine {

namespace {

// FNV-1a over the bytes of plain values: the same geometry and settings give the same hash on
// every run and every machine of one byte order.
class Hash {
public:
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        // The state carries over between calls, so hashing in pieces equals hashing the joined
        // bytes; n of 0 changes nothing.
        for (std::size_t i = 0; i < n; ++i) value_ = (value_ ^ b[i]) * 0x100000001b3ull;
    }
    template <class T>
    void add(const T& v) {
        // Rejects types such as a vector, whose own bytes are pointers and not contents. Padding
        // would be hashed too, so pass types without any.
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof(v));
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// Each list is preceded by its length, so that values moving from the end of one list to the start
// of the next cannot give the same byte sequence.
std::uint64_t geometryHash(const NavMeshGeometry& g) {
    Hash h;
    h.add(g.vertices.size());
    for (Vec3 v : g.vertices) h.add(v);
    h.add(g.indices.size());
    h.bytes(g.indices.data(), g.indices.size() * sizeof(int));
    h.add(g.obstacles.size());
    for (const NavObstacle& o : g.obstacles) {
        h.add(o.centre);
        h.add(o.halfExtents);
        h.add(o.yawDegrees);
    }
    return h.value();
}

// Every setting that shapes the mesh; the number of build threads does not.
std::uint64_t settingsHash(const NavMeshDef& d) {
    // The order of the fields is part of the result: reordering them makes the files already kept
    // count as built with other settings.
    Hash h;
    for (float f : {d.cellSize, d.cellHeight, d.agentRadius, d.agentHeight, d.maxClimb,
                    d.maxSlope, d.minRegionArea, d.mergeRegionArea, d.maxEdgeLength,
                    d.maxSimplificationError})
        h.add(f);
    h.add(d.maxWalkableCells);
    return h.value();
}

// Written and read as raw memory, 8 + 4 * 8 = 40 bytes in the machine's byte order. A change of
// layout needs another magic, or old files would be read at the wrong offsets.
struct FileHeader {
    char magic[8] = {'S', 'B', 'N', 'A', 'V', 'C', 'A', '1'};
    std::uint64_t geometry = 0;
    std::uint64_t settings = 0;
    std::uint64_t meshBytes = 0;
    std::uint64_t meshHash = 0;
};

std::string hex(std::uint64_t v) {
    // Sixteen digits and the terminating zero; 255 becomes 00000000000000ff, so all names have the
    // same length.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

std::filesystem::path NavMeshCache::fileFor(const NavMeshGeometry& geometry) const {
    return folder_ / (hex(geometryHash(geometry)) + ".navmesh");
}

bool NavMeshCache::read(NavMesh& mesh, const NavMeshGeometry& geometry,
                        const NavMeshDef& def) const {
    const std::filesystem::path file = fileFor(geometry);
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    auto unusable = [&](const std::string& why) {
        log().warning("navmesh cache " + file.string() + ": " + why + "; built again");
        return false;
    };
    FileHeader header, expected;
    // Also keeps the copy below inside the buffer and the size of `saved` from wrapping below
    // zero.
    if (bytes.size() < sizeof(header)) return unusable("damaged (cut short)");
    std::memcpy(&header, bytes.data(), sizeof(header));
    if (std::memcmp(header.magic, expected.magic, sizeof(header.magic)) != 0)
        return unusable("not a cache file of this version of the game");
    // The name already carries this hash, so a mismatch means the file was renamed or copied.
    if (header.geometry != geometryHash(geometry))
        return unusable("made from other geometry");
    if (header.settings != settingsHash(def)) return unusable("made with other build settings");
    const std::span<const unsigned char> saved(bytes.data() + sizeof(header),
                                               bytes.size() - sizeof(header));
    Hash check;
    check.bytes(saved.data(), saved.size());
    if (header.meshBytes != saved.size() || header.meshHash != check.value())
        return unusable("damaged (its bytes do not match their hash)");
    if (std::optional<std::string> why = mesh.load(saved)) return unusable("damaged (" + *why + ")");
    return true;
}

void NavMeshCache::write(const NavMesh& mesh, const NavMeshGeometry& geometry,
                         const NavMeshDef& def) {
    const std::vector<unsigned char> saved = mesh.save();
    // Nothing to keep: an existing file stays as it is.
    if (saved.empty()) return;
    FileHeader header;
    header.geometry = geometryHash(geometry);
    header.settings = settingsHash(def);
    header.meshBytes = saved.size();
    Hash check;
    check.bytes(saved.data(), saved.size());
    header.meshHash = check.value();
    // Written beside and moved over, so that a reader (another copy of the game) never sees half.
    const std::filesystem::path file = fileFor(geometry);
    std::filesystem::path part = file;
    // The process id keeps two running copies from writing into one part file; the same folder
    // lets the rename replace the file in one move.
    part += ".part" + std::to_string(getpid());
    std::error_code error, ignored;
    std::filesystem::create_directories(folder_, ignored);  // a failure shows when writing
    {
        // The inner block closes the stream before the file is renamed or removed.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof(header));
        out.write(reinterpret_cast<const char*>(saved.data()),
                  static_cast<std::streamsize>(saved.size()));
        // Flushing pushes out what is still buffered, so a full disk shows here. A failed open or
        // write leaves the stream failed and is caught by the same test.
        if (!out.flush()) error = std::make_error_code(std::errc::io_error);
    }
    if (!error) std::filesystem::rename(part, file, error);
    if (!error) return;
    std::filesystem::remove(part, ignored);
    if (!std::exchange(writeFailed_, true))
        log().warning("navmesh cache: cannot write " + file.string() +
                      "; meshes are built at every start");
}

}  // namespace engine
