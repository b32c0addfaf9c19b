// The sandbox: small scenes outside the build list, one per subsystem, each with a line saying
// what it shows; `tallorder play --sample NAME` opens one, `--sample list` lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tall {

struct Sample {
  const char* name;         // what --sample takes
  const char* file;         // the scene file, under the assets folder
  const char* description;  // one line
};

const std::vector<Sample>& samples();
// The sample called `name`, or null.
const Sample* findSample(std::string_view name);
// One line per sample: its name, padded, and its description.
std::string sampleList();

}  // namespace tall
