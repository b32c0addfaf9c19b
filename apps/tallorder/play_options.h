// Command-line options of `tallorder play`, parsed without side effects (no window opens before
// every mistake has been reported as one line).
#pragma once

#include "host/option_reader.h"
#include "platform/input/input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tall {

struct PlayOptions {
  SessionOptions session;
  int width = 540;  // the window, in screen coordinates
  int height = 960;
  std::string screenshot;         // empty: none
  std::optional<int64_t> frames;  // run this many frames, then exit (the screenshot is of the last)
  std::optional<double> dt;       // a fixed frame time; none: real elapsed time (fixed 1/60 with a screenshot)
  bool probeHead = false;         // print where the head is on screen and its colour at exit
  std::string frameTimes;         // empty: none; else a CSV file of each frame's times
  // --safe-area TOP,RIGHT,BOTTOM,LEFT: a phone's notch and home bar on the desktop, in pixels of
  // the window's drawing buffer (a window has none of its own).
  SafeInsets safeArea;
  bool watch = false;             // reload the scene when a file under the assets folder changes
};

// "TOP,RIGHT,BOTTOM,LEFT" (CSS's order), each a number of pixels from 0 to 16384. Nothing, with
// `error` naming the option and what it found, for anything else.
std::optional<SafeInsets> parseSafeArea(const std::string& option, const std::string& text, std::string& error);

// Parses the arguments after "play". On a mistake returns nothing and sets `error` to one line.
std::optional<PlayOptions> parsePlayOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace tall
