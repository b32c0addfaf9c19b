// The autopilot's rules: one per kind of thing in a level. Each frame every rule looks at the sight
// and prices the places the head could go to; the cheapest place wins. To add a kind, write one
// function and add one line to the table in rules.cpp.
#pragma once

#include "sight.h"

#include <span>
#include <vector>

namespace tall {

// A place the head could be steered to, in the plane across the run, and what it costs now.
struct Candidate {
  PlanePoint at{0.0f};
  float cost = 0.0f;
};

// A box's cross-section in the plane across the run.
struct PlaneRect {
  PlanePoint min{0.0f}, max{0.0f};
};

struct Plan {
  PlanePoint head{0.0f};      // where the head is now
  PlanePoint neckBase{0.0f};  // where the neck leaves the body
  std::vector<Candidate> candidates;
  // The bounds of the candidates' places, of all of them and of each run of `blockSize` in turn.
  PlaneRect reach;
  size_t blockSize = 1;
  std::vector<PlaneRect> blocks;
};

// Fills in the plan's bounds from its candidates.
void boundCandidates(Plan& plan, size_t blockSize);

struct Rule {
  const char* name;  // what it is for, in a few words (for traces and failures)
  void (*apply)(const Sight& sight, Plan& plan);
};

// The rules, in no particular order: their costs add up.
std::span<const Rule> autopilotRules();

// Helpers for rules.

// How far ahead of the head the box begins along the run (negative once the head is in it or past).
float distanceAhead(const Sight& sight, const SeenBox& box);
// Whether the box is still of concern: some of it lies ahead of the neck's base.
bool stillAhead(const Sight& sight, const SeenBox& box);
PlaneRect crossSection(const Sight& sight, const SeenBox& box);
// Distance from a point to a rectangle (0 inside).
float distanceTo(const PlaneRect& rect, PlanePoint p);
// Distance between two rectangles (0 where they overlap): never more than distanceTo(a, p) for a
// point p in b, as computed.
float distanceBetween(const PlaneRect& a, const PlaneRect& b);
// Nearest distance from the segment a-b to the rectangle.
float segmentDistanceTo(const PlaneRect& rect, PlanePoint a, PlanePoint b);

// Adds `cost` to every candidate where the head (with `margin` to spare) or, for a box the neck can
// touch, the neck running from its base to the head would touch the box's cross-section; when `checkPath`, also where the head's
// way there from where it is now would.
void avoidBox(const Sight& sight, Plan& plan, const SeenBox& box, float cost, float margin, bool checkPath);
// Adds `weight` per world unit of distance from `target`, so the head is drawn to it.
void seekPoint(Plan& plan, PlanePoint target, float weight);
// Adds `cost` to every candidate outside the rectangle shrunk by `margin`.
void stayInside(Plan& plan, const PlaneRect& rect, float cost, float margin);

}  // namespace tall
