# The desktop package as a player installs it (tests/CMakeLists.txt passes BUILD_DIR and
# WORK_DIR): cpack makes this build's .deb, which is unpacked into a temporary root as dpkg would
# install it (without touching the machine's package database); its control data, menu entry,
# icon and metadata are checked; the installed game starts headless from there with no --assets,
# finds its own assets and keeps its data in the XDG data folder; then the root is removed.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "${line}: status ${status}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home")
# Uncompressed: the test's package is packed and unpacked at once.
run(cpack -G DEB -B "${WORK_DIR}/deb" -D CPACK_DEBIAN_COMPRESSION_TYPE=none
    --config "${BUILD_DIR}/CPackConfig.cmake")
file(GLOB debs "${WORK_DIR}/deb/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${debs}")
endif()

run(dpkg-deb -f "${debs}" Package Section Depends)
foreach(want "Package: schoolbus" "Section: games" "libsdl2-2.0-0" "libsdl2-mixer-2.0-0"
             "libsqlite3-0" "fonts-dejavu-core")
  string(FIND "${out}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's control data lacks ${want}:\n${out}")
  endif()
endforeach()

set(root "${WORK_DIR}/root")
run(dpkg-deb -x "${debs}" "${root}")
foreach(f usr/bin/schoolbus usr/share/applications/org.schoolbus.SchoolBus.desktop
          usr/share/metainfo/org.schoolbus.SchoolBus.metainfo.xml
          usr/share/icons/hicolor/256x256/apps/schoolbus.png
          usr/share/icons/hicolor/512x512/apps/schoolbus.png
          usr/share/schoolbus/assets/scenes/MainMenu.json
          usr/share/schoolbus/assets/sounds/click.wav)
  if(NOT EXISTS "${root}/${f}")
    message(FATAL_ERROR "the package does not install ${f}")
  endif()
endforeach()
run(desktop-file-validate "${root}/usr/share/applications/org.schoolbus.SchoolBus.desktop")
run(appstreamcli validate --no-net --explain "${root}/usr/share/metainfo/org.schoolbus.SchoolBus.metainfo.xml")

# Started from elsewhere, as from the menu: no --assets, no --data-dir, XDG_DATA_HOME unset.
file(WRITE "${WORK_DIR}/start.script" "assert-scene Splash\nload MainMenu\nframes 2\nprefs set TotalMoney 7\nstate\n")
run(${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME "HOME=${WORK_DIR}/home"
    "${root}/usr/bin/schoolbus" --headless --script "${WORK_DIR}/start.script")
string(FIND "${out}" "assets: ${root}/usr/share/schoolbus/assets" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed game did not use its own assets:\n${out}")
endif()
if(NOT EXISTS "${WORK_DIR}/home/.local/share/schoolbus/prefs.sqlite3")
  message(FATAL_ERROR "the installed game kept no data in the XDG data folder:\n${out}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
