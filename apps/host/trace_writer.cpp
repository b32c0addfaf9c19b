/*
 * Writes JSON lines to a FILE the caller supplies, fed by listeners on the log, scene loads,
 * analytics and the event hub. Each listener hands its fields to write, which puts type, frame and
 * time in front, and toLine joins them. Values are already JSON text by then, so a line is plain
 * concatenation. The listeners capture `this` and the destructor detaches them, so the engine and
 * the FILE must stay valid as long as the writer.
 */
#include "host/trace_writer.h"

#include "flow/event_manager.h"
#include "platform/engine/engine.h"

#include <cmath>

namespace tall {

TraceWriter::TraceWriter(Engine& engine, std::FILE* out) : engine_(&engine), out_(out) {
  setLogToStderr(false);
  logListener_ = addLogListener([this](std::string_view line) {
    write("log", {{"line", jsonText(std::string(line))}});
  });
  sceneListener_ = engine.scenes.addSceneLoadedListener([this](int index, const std::string& name) {
    write("scene", {{"index", std::to_string(index)}, {"name", jsonText(name)}});
  });
  analyticsListener_ = engine.analytics.addListener([this](const AnalyticsCall& call) {
    // The key for the call's value depends on the event: "build" for buildVersion, "label" for the
    // others, and no such field for initialize.
    std::vector<Field> fields = {{"event", jsonText(call.event)}};
    if (call.event == "buildVersion") fields.push_back({"build", jsonText(call.value)});
    else if (call.event != "initialize") fields.push_back({"label", jsonText(call.value)});
    write("analytics", std::move(fields));
  });
  EventManager::setObserver([this](std::string_view event, const std::string& argsJson) {
    // The hub writes its arguments as JSON text in their declared order; kept as they are.
    write("event", {{"name", jsonText(std::string(event))}, {"args", argsJson}});
  });
}

TraceWriter::~TraceWriter() {
  // The hub's observer is detached by setting a null one; the other three sources need the number
  // kept from registration.
  EventManager::setObserver(nullptr);
  removeLogListener(logListener_);
  engine_->analytics.removeListener(analyticsListener_);
  engine_->scenes.removeSceneLoadedListener(sceneListener_);
  setLogToStderr(true);
}

namespace {
// Game time to the microsecond: the float sum of frame times carries noise past that.
double traceTime(const Clock& clock) { return std::round(clock.timeExact() * 1e6) / 1e6; }
}  // namespace

// An indent of -1 makes dump write a single line, and line breaks inside strings come out escaped,
// so a value can't split a trace line.
std::string TraceWriter::jsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string TraceWriter::toLine(const std::vector<Field>& fields) {
  std::string line = "{";
  for (const Field& f : fields) {
    // The text starts as "{", so a length above 1 means a field is already there and a comma is
    // due: a and b with values 1 and 2 give {"a":1,"b":2}.
    if (line.size() > 1) line += ',';
    // f.json goes in verbatim, so callers must pass finished JSON; raw text would make the line
    // invalid.
    line += jsonText(f.key) + ":" + f.json;
  }
  return line + "}\n";
}

void TraceWriter::write(const char* type, std::vector<Field> fields) {
  std::vector<Field> line = {{"type", jsonText(type)},
                             {"frame", jsonText(engine_->clock.frameCount())},
                             {"time", jsonText(traceTime(engine_->clock))}};
  for (Field& f : fields) line.push_back(std::move(f));
  const std::string text = toLine(line);
  // Not flushed here, so recent lines may sit in stdio's buffer until writeSummary flushes.
  std::fwrite(text.data(), 1, text.size(), out_);
}

void TraceWriter::writeSummary(const Json& state, const Json& levels) {
  // The summary doesn't go through write: its count is keyed "frames", not "frame", and follows
  // the scene fields.
  const std::string text = toLine({{"type", jsonText("summary")},
                                   {"scene", jsonText(engine_->scenes.activeSceneName())},
                                   {"sceneIndex", jsonText(engine_->scenes.activeSceneIndex())},
                                   {"frames", jsonText(engine_->clock.frameCount())},
                                   {"time", jsonText(traceTime(engine_->clock))},
                                   {"state", jsonText(state)},
                                   {"levels", jsonText(levels)}});
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace tall
