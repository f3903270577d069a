# Sourced by ./web: the toolchain and the libraries of the browser build. Emscripten, Chromium and
# Firefox ESR (the tests' two browsers) come from Debian; SDL2, SDL2_mixer, Bullet, SQLite and
# Dear ImGui are Debian's source packages
# built once with Emscripten into build/web-deps/prefix; the navigation library and the browser
# driver of the tests come from npm into build/web-deps/npm. Nothing here is downloaded again
# once built: each step leaves a stamp.

SCHOOLBUS_WEB_PACKAGES=(emscripten chromium firefox-esr dpkg-dev tcl make cmake nlohmann-json3-dev libglm-dev
                        libstb-dev fonts-dejavu-core)

web_log() { echo "web: $*" >&2; }
web_emscripten_root() { dirname "$(readlink -f "$(command -v emcc)")"; }

# The compiler's own cache (system libraries, built on first use) and a config that points at it:
# Debian ships both read-only.
web_setup_emscripten() {
    local deps=$1 emroot
    emroot=$(web_emscripten_root)
    export EM_CONFIG=$deps/emscripten.config
    export NODE_PATH=/usr/share/nodejs
    if [ ! -f "$deps/emcache.stamp" ]; then
        web_log "copying Emscripten's cache"
        rm -rf "$deps/emcache"
        mkdir -p "$deps"
        cp -a "$emroot/cache" "$deps/emcache"
        touch "$deps/emcache.stamp"
    fi
    if [ ! -f "$EM_CONFIG" ]; then
        sed -e '/^FROZEN_CACHE/d' -e '/^CACHE *=/d' "$emroot/.emscripten" \
            >"$EM_CONFIG"
        printf "\nFROZEN_CACHE = False\nCACHE = '%s'\n" "$deps/emcache" >>"$EM_CONFIG"
    fi
}

# Debian's source packages, fetched with an apt configuration of our own (the system's Debian
# entries, as deb-src) so that the machine's sources stay as they are.
web_fetch_sources() {
    local deps=$1
    local apt=$deps/apt
    [ -f "$deps/sources.stamp" ] && return 0
    web_log "fetching Debian's sources of SDL2, SDL2_mixer, Bullet, SQLite and Dear ImGui"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        grep -q 'debian-archive-keyring' "$f" || continue
        sed 's/^Types: *deb$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
    done
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb +(\[[^]]*\] +)?https?://[^ ]*debian' /etc/apt/sources.list |
            sed 's/^deb /deb-src /' >"$apt/sources.list" || true
    fi
    touch "$apt/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
                -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
    apt-get "${opts[@]}" update -qq
    (cd "$deps/src" && apt-get "${opts[@]}" source -qq libsdl2 libsdl2-mixer bullet sqlite3 imgui)
    touch "$deps/sources.stamp"
}

web_src_dir() { find "$1/src" -maxdepth 1 -type d -name "$2-[0-9]*" | sort | head -1; }

web_cmake_dep() {
    local deps=$1 name=$2 dir=$3
    shift 3
    [ -f "$deps/$name.stamp" ] && return 0
    web_log "building $name"
    mkdir -p "$deps/build"
    emcmake cmake -S "$dir" -B "$deps/build/$name" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps/prefix" -DCMAKE_PREFIX_PATH="$deps/prefix" \
        -DCMAKE_FIND_ROOT_PATH="$deps/prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" "$@" >"$deps/build/$name.log" 2>&1 &&
        cmake --build "$deps/build/$name" -j "$WEB_JOBS" >>"$deps/build/$name.log" 2>&1 &&
        cmake --install "$deps/build/$name" >>"$deps/build/$name.log" 2>&1 ||
        { tail -30 "$deps/build/$name.log" >&2; web_log "$name failed (log: $deps/build/$name.log)"; return 1; }
    touch "$deps/$name.stamp"
}

web_build_sqlite() {
    local deps=$1
    [ -f "$deps/sqlite.stamp" ] && return 0
    web_log "building SQLite"
    local src
    src=$(web_src_dir "$deps" sqlite3)
    mkdir -p "$deps/build/sqlite" "$deps/prefix/include" "$deps/prefix/lib"
    (cd "$deps/build/sqlite" && [ -f sqlite3.c ] ||
        { "$src/configure" >configure.log 2>&1 && make sqlite3.c >make.log 2>&1; }) ||
        { web_log "SQLite's amalgamation failed (logs in $deps/build/sqlite)"; return 1; }
    emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$deps/build/sqlite/sqlite3.c" \
        -o "$deps/build/sqlite/sqlite3.o"
    emar rcs "$deps/prefix/lib/libsqlite3.a" "$deps/build/sqlite/sqlite3.o"
    cp "$deps/build/sqlite/sqlite3.h" "$deps/prefix/include/"
    touch "$deps/sqlite.stamp"
}

# Dear ImGui as the desktop has it (imgui, its OpenGL 3 back end), compiled for WebGL2 (ES 3).
web_build_imgui() {
    local deps=$1
    [ -f "$deps/imgui.stamp" ] && return 0
    web_log "building Dear ImGui"
    local src out=$deps/build/imgui
    src=$(web_src_dir "$deps" imgui)
    mkdir -p "$out" "$deps/prefix/include/imgui/backends" "$deps/prefix/lib"
    local objs=() f
    for f in imgui imgui_draw imgui_tables imgui_widgets backends/imgui_impl_opengl3; do
        em++ -O2 -std=c++17 -DIMGUI_IMPL_OPENGL_ES3 -I"$src" -c "$src/$f.cpp" \
            -o "$out/$(basename "$f").o"
        objs+=("$out/$(basename "$f").o")
    done
    emar rcs "$deps/prefix/lib/libimgui.a" "${objs[@]}"
    cp "$src"/*.h "$deps/prefix/include/imgui/"
    cp "$src"/backends/imgui_impl_opengl3*.h "$deps/prefix/include/imgui/backends/"
    touch "$deps/imgui.stamp"
}

# stb's image reader and writer, from the host's headers, as the desktop has them in libstb.
web_build_stb() {
    local deps=$1
    [ -f "$deps/stb.stamp" ] && return 0
    web_log "building stb"
    mkdir -p "$deps/build/stb" "$deps/prefix/lib"
    printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' \
        >"$deps/build/stb/stb.c"
    emcc -O2 -I"$deps/prefix/include" -c "$deps/build/stb/stb.c" -o "$deps/build/stb/stb.o"
    emar rcs "$deps/prefix/lib/libstb.a" "$deps/build/stb/stb.o"
    touch "$deps/stb.stamp"
}

# Header-only libraries come from the host's packages, through links in one folder of ours.
web_link_headers() {
    local deps=$1 inc=$1/prefix/include
    mkdir -p "$inc"
    ln -sfn /usr/include/nlohmann "$inc/nlohmann"
    ln -sfn /usr/include/glm "$inc/glm"
    local h
    for h in stb_image.h stb_image_write.h; do ln -sfn "/usr/include/stb/$h" "$inc/$h"; done
}

web_npm() {
    local root=$1 deps=$2
    if [ -f "$deps/npm/node_modules/.stamp" ] &&
        cmp -s "$root/browser/package-lock.json" "$deps/npm/package-lock.json"; then
        return 0
    fi
    web_log "installing the npm packages"
    mkdir -p "$deps/npm"
    cp "$root/browser/package.json" "$root/browser/package-lock.json" "$deps/npm/"
    (cd "$deps/npm" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$deps/npm/node_modules/.stamp"
}

web_build_deps() {
    local root=$1 deps=$2
    web_setup_emscripten "$deps"
    web_fetch_sources "$deps"
    web_npm "$root" "$deps"
    web_link_headers "$deps"
    web_cmake_dep "$deps" sdl2 "$(web_src_dir "$deps" libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
        -DSDL_THREADS=OFF -DSDL_TEST=OFF
    web_cmake_dep "$deps" sdl2_mixer "$(web_src_dir "$deps" libsdl2-mixer)" \
        -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
        -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF \
        -DSDL2MIXER_DEPS_SHARED=OFF
    # Single precision, as Debian's binary package has it: the browser's physics is the desktop's.
    web_cmake_dep "$deps" bullet "$(web_src_dir "$deps" bullet)" -DUSE_DOUBLE_PRECISION=OFF \
        -DBUILD_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
        -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
        -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
    web_build_sqlite "$deps"
    web_build_imgui "$deps"
    web_build_stb "$deps"
}
