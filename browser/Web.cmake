# The browser build (./web, preset "web"): the same game for WebAssembly and WebGL2, compiled by
# Emscripten against the libraries ./web built into SCHOOLBUS_WEB_DEPS. The page, its script, its
# wasm and the packed assets go to build/web.

set(SCHOOLBUS_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH
    "Where ./web built the browser's libraries and installed the npm packages")
set(SCHOOLBUS_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page goes")
set(web_prefix "${SCHOOLBUS_WEB_DEPS}/prefix")
set(web_npm "${SCHOOLBUS_WEB_DEPS}/npm/node_modules")

# The desktop's sources, less its entry, its window loop and the opener of links, and less the
# navigation mesh, which in the browser is the page's @recast-navigation module.
file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS
     src/platform/*.cpp src/level/*.cpp src/objectives/*.cpp src/presentation/*.cpp src/town/*.cpp
     src/frontend/*.cpp src/ads/*.cpp src/replay/*.cpp src/client/*.cpp)
list(FILTER web_sources EXCLUDE REGEX
     "/src/client/(main|driver/Driver|desktop/Desktop)\\.cpp$|/src/platform/nav/NavMesh\\.cpp$")
add_executable(schoolbus ${web_sources} src/GameTypes.cpp src/GameSettings.cpp src/GameControls.cpp)
target_include_directories(schoolbus PRIVATE src
                           # libc++ 13's C++20 gaps, filled in for our code only
                           src/platform/web/compat)
target_include_directories(schoolbus SYSTEM PRIVATE ${web_prefix}/include
                           ${web_prefix}/include/SDL2 ${web_prefix}/include/bullet
                           ${web_prefix}/include/imgui)
target_compile_options(schoolbus PRIVATE
                       "SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/web/compat/FloatChars.h"
                       -fexceptions -Wall -Wextra -Wpedantic -Wshadow
                       -Wnon-virtual-dtor
                       # the compat <coroutine> is std::experimental's, on purpose
                       -Wno-deprecated-experimental-coroutine)
foreach(lib SDL2_mixer SDL2 BulletDynamics BulletCollision LinearMath imgui stb sqlite3)
  target_link_libraries(schoolbus PRIVATE ${web_prefix}/lib/lib${lib}.a)
endforeach()

file(WRITE "${CMAKE_BINARY_DIR}/js-functions.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]")
set(web_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(web_exports _main _schoolbus_run_script _schoolbus_script_output _schoolbus_page_hidden
    _schoolbus_back _schoolbus_watch_replay _malloc _free)
list(JOIN web_exports "," web_exports)
target_link_options(schoolbus PRIVATE
  -fexceptions -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -lidbfs.js
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/browser/pixel-ratio.js"
  "-sEXPORTED_FUNCTIONS=${web_exports}"
  "-sEXPORTED_RUNTIME_METHODS=FS,ccall,UTF8ToString,addRunDependency,removeRunDependency"
  # SDL2's audio and main-loop glue call these from JavaScript (in a file: the names hold '$').
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/js-functions.json"
  # (SHELL: keeps CMake from taking the repeated --preload-file for duplicates.)
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/scenes@/assets/scenes"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/sprites@/assets/sprites"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/sounds@/assets/sounds"
  "SHELL:--preload-file ${web_font}@/assets/fonts/DejaVuSans.ttf")
set_target_properties(schoolbus PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${SCHOOLBUS_WEB_OUT}")
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS assets/*)
set_property(TARGET schoolbus APPEND PROPERTY LINK_DEPENDS ${web_assets}
             ${CMAKE_SOURCE_DIR}/browser/pixel-ratio.js)

# The page, its modules, the web app's manifest and icons, with @recast-navigation's files where
# the page's import map finds them; then pack.mjs compresses every file and lists them for the
# page's load and the service worker.
set(web_page browser/index.html browser/page.mjs browser/nav.mjs browser/manifest.webmanifest)
list(TRANSFORM web_page PREPEND "${CMAKE_SOURCE_DIR}/")
file(GLOB web_icons CONFIGURE_DEPENDS assets/icons/*.png)
set(web_nav_files
    core/dist/index.mjs generators/dist/index.mjs wasm/dist/recast-navigation.wasm-compat.js)
set(web_copies)
foreach(f ${web_page})
  get_filename_component(name ${f} NAME)
  list(APPEND web_copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} "${SCHOOLBUS_WEB_OUT}/${name}")
endforeach()
list(APPEND web_copies COMMAND ${CMAKE_COMMAND} -E make_directory "${SCHOOLBUS_WEB_OUT}/icons")
foreach(f ${web_icons})
  get_filename_component(name ${f} NAME)
  list(APPEND web_copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} "${SCHOOLBUS_WEB_OUT}/icons/${name}")
endforeach()
foreach(f ${web_nav_files})
  get_filename_component(dir ${f} DIRECTORY)
  list(APPEND web_copies COMMAND ${CMAKE_COMMAND} -E make_directory "${SCHOOLBUS_WEB_OUT}/nav/${dir}"
       COMMAND ${CMAKE_COMMAND} -E copy_if_different "${web_npm}/@recast-navigation/${f}"
               "${SCHOOLBUS_WEB_OUT}/nav/${f}")
endforeach()
add_custom_target(schoolbus_page ALL ${web_copies} DEPENDS ${web_page} ${web_icons} VERBATIM)
find_program(web_node node REQUIRED)
add_custom_target(schoolbus_pack ALL
                  COMMAND ${web_node} ${CMAKE_SOURCE_DIR}/browser/pack.mjs "${SCHOOLBUS_WEB_OUT}"
                  DEPENDS ${CMAKE_SOURCE_DIR}/browser/pack.mjs ${CMAKE_SOURCE_DIR}/browser/worker.js
                  VERBATIM)
add_dependencies(schoolbus_pack schoolbus schoolbus_page)
