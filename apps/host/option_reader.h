// Reading command-line options: values, numbers and the options every command that runs the game
// shares, each mistake reported as one line that names the option.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tall {

// What any run of the game needs: where the content is, where to start, what drives the input.
struct SessionOptions {
  std::string assetsDir;     // empty: found from the working folder or beside the executable
  std::string scene;         // empty: the build list from its first scene
  std::string sample;        // --sample NAME: a sandbox scene instead of the build list ("list": name them)
  std::string inputScript;   // empty: no script
  std::string settingsFile;  // empty: the user's settings file
  uint64_t seed = 1;
  bool trace = false;
  bool pressPlay = false;  // --play: press the start screen's Play button
  std::string audioOut;    // --audio-out FILE: a WAV file of what the game plays (instead of the device)
  bool soundDevice = false;  // hosts with a player in front of them play through the sound device
  bool bot = false;        // --bot: the autopilot plays
  bool humanPace = false;  // --human: the autopilot plays at a person's pace (implies --bot)
  // --analytics-url: the collector (checked); unset leaves it to the settings file.
  std::optional<std::string> analyticsUrl;
};

enum class OptionResult { NotMine, Taken, Failed };

class OptionReader {
 public:
  explicit OptionReader(const std::vector<std::string>& args) : args_(&args) {}

  bool done() const { return next_ >= args_->size(); }
  // The next option; the value readers below take the argument after it.
  const std::string& take() { return (*args_)[next_++]; }

  bool value(const std::string& option, std::string& out, std::string& error);
  // A finite number within [min, max] (above min when `aboveMin`); `expects` completes
  // "--dt expects ..." on a mistake.
  bool number(const std::string& option, double min, double max, const char* expects, double& out,
              std::string& error, bool aboveMin = false);
  bool wholeNumber(const std::string& option, int64_t min, int64_t max, const char* expects, int64_t& out,
                   std::string& error);

  // --assets, --scene, --sample, --input, --settings, --seed, --trace, --play, --audio-out, --bot,
  // --human, --analytics-url.
  OptionResult sessionOption(const std::string& option, SessionOptions& o, std::string& error);

 private:
  const std::vector<std::string>* args_;
  size_t next_ = 0;
};

}  // namespace tall
