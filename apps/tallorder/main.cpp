// tallorder: the game's hosts. `play` opens the desktop window; `sim` runs headless.
#include "check.h"
#include "level_preview.h"
#include "play.h"
#include "schema.h"
#include "sim.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Help for the whole program, shown on request, for a missing command and after an unknown one.
// Neighbouring literals are joined into one string, so a line breaks where a newline escape is
// written and not where a literal ends. The text is passed as plain data, by fputs or as a %s
// argument, so a percent sign in it needs no doubling. Options are parsed elsewhere: a new one in
// parsePlayOptions or runPreview has to be added here by hand, and the preview line is repeated in
// runPreview's own messages.
const char* kUsage =
    "usage: tallorder play [--assets DIR] [--scene NAME|INDEX | --sample NAME|list] [--input SCRIPT]\n"
    "                      [--settings FILE] [--seed N] [--width W] [--height H] [--screenshot FILE --frames N]\n"
    "                      [--frames N] [--dt SECONDS] [--play] [--bot] [--human] [--trace] [--probe-head]\n"
    "                      [--analytics-url URL] [--frame-times FILE] [--safe-area TOP,RIGHT,BOTTOM,LEFT]\n"
    "                      [--watch]\n"
    "       tallorder sim  [--assets DIR] [--scene NAME|INDEX | --sample NAME|list] [--seconds S | --frames N]\n"
    "                      [--dt SECONDS] [--input SCRIPT] [--settings FILE] [--seed N] [--play] [--bot] [--human]\n"
    "                      [--trace] [--analytics-url URL]\n"
    "                      [--soak LOADS [--soak-frames F]] [--report]\n"
    "       tallorder preview --scene NAME FILE.png [--assets DIR] [--scale PIXELS_PER_METRE]\n"
    "       tallorder check [--assets DIR]\n"
    "       tallorder schema [--assets DIR] [FILE]\n"
    "\n"
    "play opens a resizable window (540x960 by default); the mouse is the pointer, F1 shows the frame time,\n"
    "F5 reloads the current scene from disk (the counter and the settings stay; a file with faults is\n"
    "refused, its faults shown, and the scene plays on).\n"
    "  --watch                        reload the scene whenever a file under the assets folder is saved\n"
    "  --screenshot FILE --frames N   draw N frames at a fixed 1/60 s, write frame N as a PNG and exit\n"
    "  --frames N                     exit after N frames\n"
    "  --dt SECONDS                   a fixed frame time instead of the real one\n"
    "  --probe-head                   at exit print a JSON line: the head's pixel and colour\n"
    "  --frame-times FILE             write each frame's times (ms: frame, simulation, drawing) as CSV\n"
    "  --safe-area T,R,B,L            keep the UI's buttons and labels this many pixels in from each\n"
    "                                 edge, as a phone's notch and home bar do\n"
    "schema writes the JSON Schema of scene and template files (to FILE, else stdout).\n"
    "sim runs without a window at a fixed frame time (default 1/60 s for 10 s) and prints nothing\n"
    "unless --trace asks for the JSON-lines trace.\n"
    "  --play    press the start screen's Play button as a player would, once per scene load, as soon\n"
    "            as it shows: the button named by a component's playButton field, else the object\n"
    "            named PlayButton; down at its centre on one frame, up on the next\n"
    "  --sample  open a sandbox scene (one per subsystem) instead of the build list; `list` names them\n"
    "  --input   a JSON input script (see src/platform/input/input.h); it shares the input with --play\n"
    "  --bot     (both) the autopilot plays: it steers past what it sees ahead and taps Play, Next Level\n"
    "            and Try Again; the trace's summary lists every level played\n"
    "  --human   (both) the autopilot plays at a person's pace: it steers for what it saw 0.25 s\n"
    "            before, dragging at most 3 screen widths a second (implies --bot)\n"
    "  --report  play every level of the build list (or the --scene one) to its end with the pilot\n"
    "            given (--bot, --human, or --play alone for an idle player) and print a Markdown table:\n"
    "            run length, objects by kind, result, hearts lost, fruit eaten, walls passed\n"
    "preview draws a level from above into a PNG: track, objects coloured by kind, finish line, walls.\n"
    "both write analytics events to analytics.ndjson beside the settings file;\n"
    "  --analytics-url URL   also post them to this collector (http or https; overrides the settings'\n"
    "                        AnalyticsUrl, \"\" sends nothing)\n";

}  // namespace

// Picks the host by the first word and hands it the remaining ones; what the host returns becomes
// the exit code. Options are not looked at here, so --help counts in first place but not later:
// tallorder preview --help reaches runPreview, which answers with its unknown option message and
// 2.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The empty test has to come first, because args[0] doesn't exist in an empty list.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    // Help that was asked for is a normal result, on stdout with 0; a missing command is an error,
    // on stderr with 2, so a script can tell them apart.
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // A copy, not a reference: erasing the first element moves the others down, and a reference
  // would then read the next argument. For sim --bot, command stays sim and args holds just --bot.
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "sim") return tall::runSim(args);
  if (command == "check") return tall::runCheck(args);
  if (command == "preview") return tall::runPreview(args);
  if (command == "schema") return tall::runSchema(args);
  if (command == "play") return tall::runPlay(args);
  // Reached when no name matched exactly; Sim with a capital ends here too. The code is the same 2
  // as for a missing command.
  std::fprintf(stderr, "tallorder: unknown command '%s'\n%s", command.c_str(), kUsage);
  return 2;
}
