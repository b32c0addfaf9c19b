/*
 * Subscribes to log lines, scene loads, analytics calls and hub events, and writes each to the
 * given stream as a JSON line. The handlers only gather their fields; write stamps them with the
 * type, frame and game time. The engine and the stream must outlive this object, since the
 * handlers and the destructor use the engine and the stream is borrowed, not closed.
 */
#include "trace_writer.h"

#include "flow/event_manager.h"
#include "platform/engine/engine.h"

#include <cmath>

namespace tall {

TraceWriter::TraceWriter(Engine& engine, std::FILE* out) : engine_(&engine), out_(out) {
  setLogToStderr(false);
  logListener_ = addLogListener([this](std::string_view line) {
    write("log", {{"line", std::string(line)}});
  });
  sceneListener_ = engine.scenes.addSceneLoadedListener([this](int index, const std::string& name) {
    write("scene", {{"index", index}, {"name", name}});
  });
  analyticsListener_ = engine.analytics.addListener([this](const AnalyticsCall& call) {
    nlohmann::ordered_json fields = {{"event", call.event}};
    // The value is written as build for buildVersion and as label for other events; initialize
    // goes out without one.
    if (call.event == "buildVersion") fields["build"] = call.value;
    else if (call.event != "initialize") fields["label"] = call.value;
    write("analytics", std::move(fields));
  });
  // The arguments arrive as JSON text and are parsed so that they nest as a value instead of a
  // quoted string. Text that is not valid JSON makes parse throw.
  EventManager::setObserver([this](std::string_view event, const std::string& argsJson) {
    write("event", {{"name", std::string(event)}, {"args", nlohmann::ordered_json::parse(argsJson)}});
  });
}

// The handlers captured this, so they have to be detached before the object is gone.
TraceWriter::~TraceWriter() {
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

std::string TraceWriter::toLine(const nlohmann::ordered_json& j) {
  // The indent of -1 keeps the object on one line, and line breaks inside strings are escaped.
  // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void TraceWriter::write(const char* type, nlohmann::ordered_json fields) {
  // The ordered object keeps type, frame and time at the front of the line.
  nlohmann::ordered_json out = {{"type", type}, {"frame", engine_->clock.frameCount()}, {"time", traceTime(engine_->clock)}};
  for (auto& [key, value] : fields.items()) out[key] = value;
  const std::string text = toLine(out);
  std::fwrite(text.data(), 1, text.size(), out_);
}

void TraceWriter::writeSummary(const nlohmann::json& state, const nlohmann::json& levels) {
  nlohmann::ordered_json out = {{"type", "summary"},
                                {"scene", engine_->scenes.activeSceneName()},
                                {"sceneIndex", engine_->scenes.activeSceneIndex()},
                                {"frames", engine_->clock.frameCount()},
                                {"time", traceTime(engine_->clock)},
                                {"state", state},
                                {"levels", levels}};
  const std::string text = toLine(out);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace tall
