/*
 * Maps keys to names and back through one table indexed by the enumerator's value.
 */
#include "platform/input/input.h"

#include <cctype>
#include <iterator>

namespace tall {
namespace {

// In the order of the Key enumerators.
constexpr std::string_view kKeyNames[] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Escape", "Enter", "Tab", "Backspace", "Left", "Right", "Up", "Down",
    "F1", "F2", "F3", "F4", "F5",
};
// This catches a missing or extra name but not two swapped ones, so a new key needs its name at
// the matching position.
static_assert(std::size(kKeyNames) == kKeyCount, "one name per key");

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower is undefined for negative char values other than EOF.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::string_view keyName(Key key) {
  auto index = static_cast<size_t>(key);
  return index < kKeyCount ? kKeyNames[index] : "None";
}

std::optional<Key> keyFromName(std::string_view name) {
  // Starting at 1 skips "None". For example, "x" matches index 24, which is Key::X.
  for (size_t i = 1; i < kKeyCount; ++i) {
    if (equalIgnoringCase(kKeyNames[i], name)) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace tall
