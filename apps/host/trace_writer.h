// The headless trace: one JSON object per line for every scene load, hub event, log line and
// analytics call, and a closing summary. The format is documented in the README; keep it stable.
#pragma once

#include "platform/json/json.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tall {

class Engine;

class TraceWriter {
 public:
  // Starts listening at once; stderr is silenced for log lines, which go to the trace instead.
  TraceWriter(Engine& engine, std::FILE* out);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // A key and its value as JSON text; a line keeps its fields in the order given.
  struct Field {
    const char* key;
    std::string json;
  };
  // `levels`: one entry per level played (see LevelTally).
  void writeSummary(const Json& state, const Json& levels);
  static std::string toLine(const std::vector<Field>& fields);
  // `value` as JSON text; bytes that are not UTF-8 are replaced rather than thrown over.
  static std::string jsonText(const Json& value);

 private:
  void write(const char* type, std::vector<Field> fields);

  Engine* engine_;
  std::FILE* out_;
  int logListener_ = 0;
  int sceneListener_ = 0;
  int analyticsListener_ = 0;
};

}  // namespace tall
