// The page's options: the URL's query as command-line arguments (the page's script turns
// ?scene=Level1&play=1 into --scene Level1 --play), read as the other hosts read theirs.
#pragma once

#include "host/option_reader.h"

#include <optional>
#include <string>
#include <vector>

namespace tall {

// Where the build packs the content (`--preload-file assets@/assets`).
inline constexpr const char* kWebAssetsDir = "/assets";

struct WebOptions {
  SessionOptions session;
  bool stats = false;  // --stats: the frame-time readout from the start (F1 toggles it)
};

// The session options (--scene, --play, --seed, --settings, --assets, --input, --trace) and
// --stats. On a mistake returns nothing and sets `error` to one line naming the option.
std::optional<WebOptions> parseWebOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace tall
