/*
 * Offers each argument to the shared session reader first, matches here only what that declines,
 * and gives up at the first mistake.
 */
#include "web_options.h"

namespace tall {

std::optional<WebOptions> parseWebOptions(const std::vector<std::string>& args, std::string& error) {
  WebOptions o;
  OptionReader reader(args);
  while (!reader.done()) {
    const std::string a = reader.take();
    switch (reader.sessionOption(a, o.session, error)) {
      case OptionResult::Taken: continue;
      case OptionResult::Failed: return std::nullopt;
      // Leaves only the switch, not the loop.
      case OptionResult::NotMine: break;
    }
    if (a == "--stats") {
      o.stats = true;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // Runs after the loop, so a directory given in the arguments wins.
  if (o.session.assetsDir.empty()) o.session.assetsDir = kWebAssetsDir;
  return o;
}

}  // namespace tall
