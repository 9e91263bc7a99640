# The browser build's libraries: the ones scripts/web compiled to wasm into MEADOW_WEB_PREFIX,
# and the header-only ones from the machine's -dev packages through MEADOW_WEB_HEADERS (a folder
# that holds only glm/, nlohmann/ and stb/, so the sysroot's libc is never shadowed). They get the
# same target names as the desktop build's, so the engine's own lists need no second form.
set(MEADOW_WEB_PREFIX "" CACHE PATH "Folder holding the wasm libraries (scripts/web makes it)")
set(MEADOW_WEB_HEADERS "" CACHE PATH "Folder holding glm/, nlohmann/ and stb/ (scripts/web makes it)")
if(NOT MEADOW_WEB_PREFIX OR NOT MEADOW_WEB_HEADERS)
  message(FATAL_ERROR "the browser build is made by scripts/web (MEADOW_WEB_PREFIX and MEADOW_WEB_HEADERS unset)")
endif()

function(meadow_web_lib name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${ARG_INCLUDES})
    set_property(TARGET ${name} PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ARG_INCLUDES})
  endif()
  if(ARG_LIBS)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${ARG_LIBS})
  endif()
  if(ARG_OPTIONS)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_OPTIONS ${ARG_OPTIONS})
  endif()
endfunction()

set(P ${MEADOW_WEB_PREFIX})
# SDL2's headers must come before the sysroot's SDL 1 ones.
meadow_web_lib(SDL2::SDL2 INCLUDES ${P}/include/SDL2 ${P}/include LIBS ${P}/lib/libSDL2.a)
meadow_web_lib(glm::glm INCLUDES ${MEADOW_WEB_HEADERS})
meadow_web_lib(nlohmann_json::nlohmann_json INCLUDES ${MEADOW_WEB_HEADERS})
meadow_web_lib(box2d::box2d INCLUDES ${P}/include LIBS ${P}/lib/libbox2d.a)
# WebGL 2 through emscripten's GLES 3 headers, behind the same include the desktop uses.
meadow_web_lib(PkgConfig::EPOXY INCLUDES ${CMAKE_SOURCE_DIR}/web/include)
meadow_web_lib(PkgConfig::SQLITE3 INCLUDES ${P}/include LIBS ${P}/lib/libsqlite3.a)
meadow_web_lib(PkgConfig::BULLET INCLUDES ${P}/include/bullet
  LIBS ${P}/lib/libBulletDynamics.a ${P}/lib/libBulletCollision.a ${P}/lib/libLinearMath.a)
meadow_web_lib(PkgConfig::STB INCLUDES ${MEADOW_WEB_HEADERS}/stb LIBS ${P}/lib/libstb.a)
set(RECAST_INCLUDE_DIR ${P}/include/recastnavigation)
set(RECAST_LIB ${P}/lib/libRecast.a)
set(DETOUR_LIB ${P}/lib/libDetour.a)
set(DETOUR_CROWD_LIB ${P}/lib/libDetourCrowd.a)
unset(P)

# Built for size, across files: the download is what a phone waits for, and the frame's time
# goes to drawing, not to the game's code.
set(CMAKE_C_FLAGS_RELEASE "-Oz -flto -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -flto -DNDEBUG")
add_link_options(-Oz -flto)

# The browser's exceptions go through JavaScript, and every call that may unwind through a
# destructor pays for that in size. Only the three files that catch are built to unwind: the
# tuning file's parse errors, a routine's escaping exception and a missing thread. Anything
# thrown elsewhere ends the game, as an uncaught exception does on the desktop.
add_compile_options(-fno-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
function(meadow_web_catching_sources)
  set_source_files_properties(
    ${CMAKE_SOURCE_DIR}/engine/assets/JsonDocument.cpp
    ${CMAKE_SOURCE_DIR}/engine/scene/RoutineScheduler.cpp
    ${CMAKE_SOURCE_DIR}/engine/save/WalCheckpointer.cpp
    TARGET_DIRECTORY meadow_engine PROPERTIES COMPILE_OPTIONS -fexceptions)
endfunction()
