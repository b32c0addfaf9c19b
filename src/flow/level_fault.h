// How a component reports a fault of the level data (a missing reference, a malformed hierarchy):
// one line in one format that names the object's path, the component and the field, then the action is skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tall {

class Component;

struct LevelFault {
  std::string path;       // the object's path in the scene, "Giraffe/Head"
  std::string component;  // the component's type name, "Player"
  std::string field;      // the field at fault, or empty when the fault is the hierarchy's
  std::string message;    // what is wrong and what the game does instead
};

// Logs "error: <path> <Component>.<field>: <message>" (without ".<field>" when `field` is empty)
// and hands the fault to every FaultCapture.
void reportFault(const Component& where, std::string_view field, std::string_view message);

// The log-and-return form for entry points: reports the fault when `fault` holds and returns
// `fault`, as in `if (faultIf(!head, *this, "head", "not set; nothing moves")) return;`.
bool faultIf(bool fault, const Component& where, std::string_view field, std::string_view message);

// The line reportFault writes for `fault` (without the "error: " the log adds).
std::string faultText(const LevelFault& fault);

// Collects every reported fault while it lives (tests, the sandbox).
class FaultCapture {
 public:
  FaultCapture();
  ~FaultCapture();
  FaultCapture(const FaultCapture&) = delete;
  FaultCapture& operator=(const FaultCapture&) = delete;

  const std::vector<LevelFault>& faults() const { return faults_; }
  // How many faults named this component and field ("" for a fault of the hierarchy).
  int count(std::string_view component, std::string_view field) const;
  bool has(std::string_view component, std::string_view field) const { return count(component, field) > 0; }
  // Those faults, in the order they were reported.
  std::vector<LevelFault> of(std::string_view component, std::string_view field) const;
  // The first such fault, or null.
  const LevelFault* find(std::string_view component, std::string_view field) const;
  void clear() { faults_.clear(); }

 private:
  friend void reportFault(const Component&, std::string_view, std::string_view);
  std::vector<LevelFault> faults_;
};

}  // namespace tall
