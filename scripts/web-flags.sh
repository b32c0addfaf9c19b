# Sourced (not run) by the scripts that compile with Emscripten's em++: the engine and game
# sources that build for the web, the header-only libraries' include folder and the shared flags.
#
#   web_sources               prints the engine and game .cpp files, one a line, sorted
#   web_include_dir DIR       (re)makes DIR with one symlink per header-only library
#   web_compile_flags DIR     sets the array web_flags for an include folder made so
# Exceptions (-fwasm-exceptions) are left to the caller, which may build without them.

# Every engine module and every game folder (the game's folders come and go as it grows). The
# desktop window (GLFW's native API) and the file watcher (the desktop's hot reload) stay out:
# the web page has a host of its own.
web_sources() {
  find src -name '*.cpp' -not -path 'src/platform/window/*' -not -path 'src/platform/watch/*' | sort
}

# Header-only libraries go on the include path one folder at a time: /usr/include itself would
# hand em++ the host's glibc and libstdc++ headers.
web_include_dir() {
  local inc="$1" name
  local -A libs=(
    [glm]=/usr/include/glm
    [nlohmann]=/usr/include/nlohmann
    [tweeny]=/usr/include/tweeny
    [stb]=/usr/include/stb
  )
  local -A packages=(
    [glm]=libglm-dev [nlohmann]=nlohmann-json3-dev [tweeny]=libtweeny-dev [stb]=libstb-dev
  )
  rm -rf "$inc"
  mkdir -p "$inc"
  for name in "${!libs[@]}"; do
    if [ ! -d "${libs[$name]}" ]; then
      echo "${libs[$name]} missing; install Debian's '${packages[$name]}' package" >&2
      return 1
    fi
    ln -s "${libs[$name]}" "$inc/$name"
  done
}

web_compile_flags() {
  local inc="$1"
  web_flags=(
    -std=c++20 -Wall -Wextra -Werror -Wno-deprecated-experimental-coroutine
    -DGLM_FORCE_XYZW_ONLY -DGLM_ENABLE_EXPERIMENTAL -DGLM_FORCE_SILENT_WARNINGS
    # -isystem, as the native build marks these libraries SYSTEM: GLM's own warnings under
    # clang 14 (deprecated volatile in type_half.inl) are not ours to fix.
    -Isrc -isystem "$inc"
    # stb's headers are included by their bare names, as the native build puts its folder on the path.
    -isystem "$inc/stb"
  )
}
