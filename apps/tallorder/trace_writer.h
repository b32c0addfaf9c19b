// The headless trace: one JSON object per line for every scene load, hub event, log line and
// analytics call, and a closing summary. The format is documented in the README; keep it stable.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>

namespace tall {

class Engine;

class TraceWriter {
 public:
  // Starts listening at once; stderr is silenced for log lines, which go to the trace instead.
  TraceWriter(Engine& engine, std::FILE* out);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // `levels`: one entry per level played (see LevelTally).
  void writeSummary(const nlohmann::json& state, const nlohmann::json& levels);
  static std::string toLine(const nlohmann::ordered_json& j);

 private:
  void write(const char* type, nlohmann::ordered_json fields);

  Engine* engine_;
  std::FILE* out_;
  int logListener_ = 0;
  int sceneListener_ = 0;
  int analyticsListener_ = 0;
};

}  // namespace tall
