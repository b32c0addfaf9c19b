# Header-only system libraries (Debian packages; scripts/install-deps installs them).
find_path(TALL_GLM_INCLUDE glm/glm.hpp REQUIRED)
find_path(TALL_JSON_INCLUDE nlohmann/json.hpp REQUIRED)
find_path(TALL_STB_INCLUDE stb_image_write.h PATH_SUFFIXES stb REQUIRED)
find_path(TALL_TWEENY_INCLUDE tweeny/easing.h REQUIRED)

add_library(tall_thirdparty INTERFACE)
add_library(tall::thirdparty ALIAS tall_thirdparty)
target_include_directories(tall_thirdparty SYSTEM INTERFACE
  ${TALL_GLM_INCLUDE} ${TALL_JSON_INCLUDE} ${TALL_STB_INCLUDE} ${TALL_TWEENY_INCLUDE})
target_compile_definitions(tall_thirdparty INTERFACE
  GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL GLM_FORCE_SILENT_WARNINGS)

# The window and the GPU (optional: without them the build is headless only, which is all the
# tests of the game need; `scripts/install-deps` with TALL_WITH_WINDOW=1 installs them).
find_library(TALL_GLESV2_LIBRARY GLESv2)
find_path(TALL_GLES3_INCLUDE GLES3/gl3.h)
find_package(glfw3 3.3 QUIET)
if(TALL_GLESV2_LIBRARY AND TALL_GLES3_INCLUDE AND glfw3_FOUND)
  set(TALL_HAS_WINDOW ON)
else()
  set(TALL_HAS_WINDOW OFF)
  message(STATUS "No GLFW or OpenGL ES 3 found: building the headless host only")
endif()

# The sound device (optional: without OpenAL the game plays silent, and `--audio-out` still
# records what it would play).
find_library(TALL_OPENAL_LIBRARY openal)
find_path(TALL_OPENAL_INCLUDE AL/al.h)
if(TALL_OPENAL_LIBRARY AND TALL_OPENAL_INCLUDE)
  set(TALL_HAS_OPENAL ON)
else()
  set(TALL_HAS_OPENAL OFF)
  message(STATUS "No OpenAL found: the game plays silent")
endif()

# The analytics collector's HTTP client (Debian's libcpp-httplib-dev, a compiled library whose
# header needs the same feature flags, hence pkg-config). Without it events stay on disk.
find_package(PkgConfig QUIET)
find_package(Threads REQUIRED)
if(PkgConfig_FOUND)
  pkg_check_modules(TALL_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
endif()
if(NOT TALL_HTTPLIB_FOUND)
  message(STATUS "No cpp-httplib found: analytics events are written to disk only")
endif()
