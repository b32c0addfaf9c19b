// A settings file from the fuzzer: refused with a message, or read; what is read is written back
// and must read again to the same values.
#include "platform/store/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tall::SettingsValues values;
  std::string error;
  if (!tall::parseSettings(text, values, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (const auto& [key, value] : values.strings) {
    if (!tall::isWritableJsonString(key) || !tall::isWritableJsonString(value)) return 0;
  }
  tall::SettingsValues again;
  if (!tall::parseSettings(tall::serializeSettings(values), again, error)) std::abort();
  if (again.ints != values.ints || again.strings != values.strings || again.floats.size() != values.floats.size())
    std::abort();
  for (const auto& [key, value] : values.floats) {
    auto it = again.floats.find(key);
    if (it == again.floats.end() || it->second != value) std::abort();
  }
  return 0;
}
