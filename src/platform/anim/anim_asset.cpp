/*
 * Turns controller and clip JSON into AnimController data, collecting faults as it goes instead of
 * stopping at the first. A reader walks the document from the root to states, then each state's
 * clip, its tracks and their keys, and last the transitions, whose names are looked up among the
 * states already read. A clip named by file gets a reader of its own, so its faults are located in
 * that file. The result reaches the caller only when the controller and its clip files all read
 * without fault. The cache on top remembers successes and failures alike.
 */
#include "platform/anim/anim.h"

#include "platform/json/json.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tall {

namespace {

// Each method takes a JSON value with its place in two forms: `ptr`, the JSON pointer used to
// locate a fault, and `field`, the readable name put in the message. Both must be extended
// together on the way down, as in "/states/0/clip" and "states[0].clip". The member `out` is the
// controller being built; several methods have a parameter or local named `out` that hides it.
struct AnimReader : DocumentReader {
  std::string clipDir;
  std::vector<std::string> otherFiles;  // faults of clip files, already located
  AnimController out;

  // Each key of `obj` that is none of `known` is a fault, with the likely one it misspells.
  void onlyKeys(const Json& obj, const std::string& ptr, const std::string& field, const std::vector<std::string>& known) {
    for (const auto& [k, unused] : obj.items()) {
      if (std::find(known.begin(), known.end(), k) != known.end()) continue;
      std::string list;
      for (const std::string& n : known) list += (list.empty() ? "" : ", ") + n;
      fail(ptr + "/" + pointerToken(k), (field.empty() ? "" : field + ".") + k,
           "unknown key; expected one of " + list + didYouMean(k, known));
    }
  }

  // Leaves `to` untouched on failure, so the caller's default survives. Callers chain range checks
  // behind the returned true, which keeps one bad value from being reported twice.
  bool number(const Json& v, const std::string& ptr, const std::string& field, float& to) {
    // Finite as the float it becomes: 1e39 is a finite double but an infinite float.
    if (!v.is_number() || !(std::fabs(v.get<double>()) <= FLT_MAX)) {
      fail(ptr, field, "expected a number, found " + describeJson(v));
      return false;
    }
    to = v.get<float>();
    return true;
  }

  bool text(const Json& obj, const char* key, const std::string& ptr, const std::string& field, std::string& to,
            bool allowEmpty) {
    // A missing key has no place of its own in the document, so the fault points at the object
    // that lacks it; a wrong value is pointed at directly.
    if (!obj.contains(key)) {
      fail(ptr, field + "." + key, "expected a string, found nothing");
      return false;
    }
    const Json& v = obj[key];
    if (!v.is_string() || (!allowEmpty && v.get_ref<const std::string&>().empty())) {
      fail(ptr + "/" + key, field + "." + key, std::string("expected a ") + (allowEmpty ? "" : "non-empty ") +
                                                   "string, found " + describeJson(v));
      return false;
    }
    to = v.get<std::string>();
    return true;
  }

  // Reads one [time, values...] array and appends it to the track. A faulty key is reported and
  // left out, and track() notices this by the grown error count.
  void key(const Json& k, AnimProperty prop, const std::string& ptr, const std::string& field, AnimTrack& track) {
    // The array holds the time plus the values: 2 elements for active, 4 for position, rotation
    // and scale, 4 or 5 for colour.
    const size_t arity = prop == AnimProperty::Active ? 1 : 3;
    const size_t maxArity = prop == AnimProperty::Color ? 4 : arity;
    if (!k.is_array() || k.size() < 1 + arity || k.size() > 1 + maxArity) {
      std::string want = "[time, " + std::to_string(arity) + (maxArity != arity ? " or 4" : "") + " values]";
      fail(ptr, field, "expected " + want + ", found " + describeJson(k));
      return;
    }
    AnimKey out;
    // Starting colours from all ones makes alpha 1 when only rgb is given: [0.5, 1, 0, 0] becomes
    // time 0.5 and value (1, 0, 0, 1).
    out.value = prop == AnimProperty::Color ? Vector4(1.0f) : Vector4(0.0f);
    if (!number(k[0], ptr + "/0", field + "[0]", out.time)) return;
    for (size_t i = 1; i < k.size(); ++i) {
      const std::string p = ptr + "/" + std::to_string(i);
      const std::string f = field + "[" + std::to_string(i) + "]";
      // Active accepts true and false as well as a number; a boolean would be refused by number().
      if (prop == AnimProperty::Active && k[i].is_boolean()) {
        out.value[0] = k[i].get<bool>() ? 1.0f : 0.0f;
      } else if (!number(k[i], p, f, out.value[static_cast<int>(i - 1)])) {
        return;
      }
    }
    // Equal times are allowed, so two keys can make a jump at one moment. Only a step backwards is
    // a fault, because sampling counts on ascending keys.
    if (!track.keys.empty() && out.time < track.keys.back().time) {
      fail(ptr + "/0", field + "[0]", "expected a time no earlier than the previous key's " +
                                          std::to_string(track.keys.back().time) + ", found " + describeJson(k[0]));
      return;
    }
    track.keys.push_back(out);
  }

  void track(const Json& t, const std::string& ptr, const std::string& field, AnimClip& clip) {
    if (!t.is_object()) {
      fail(ptr, field, "expected a track object, found " + describeJson(t));
      return;
    }
    onlyKeys(t, ptr, field, {"path", "property", "keys"});
    AnimTrack out;
    // The type is checked first because Json::value() throws when the key is present with another
    // type. A missing path means the animated object itself.
    if (t.contains("path") && !t["path"].is_string()) {
      fail(ptr + "/path", field + ".path", "expected a path string (\"\" for the object itself), found " +
                                               describeJson(t["path"]));
      return;
    }
    out.path = t.value("path", std::string());
    std::string prop;
    if (!text(t, "property", ptr, field, prop, false)) return;
    static const std::pair<const char*, AnimProperty> kNames[] = {{"localPosition", AnimProperty::LocalPosition},
                                                                  {"localRotation", AnimProperty::LocalRotation},
                                                                  {"localScale", AnimProperty::LocalScale},
                                                                  {"active", AnimProperty::Active},
                                                                  {"color", AnimProperty::Color}};
    bool known = false;
    for (const auto& [n, p] : kNames) {
      if (prop == n) {
        out.property = p;
        known = true;
      }
    }
    if (!known) {
      fail(ptr + "/property", field + ".property",
           "expected localPosition, localRotation, localScale, active or color, found " + inQuotes(prop));
      return;
    }
    const Json* keys = t.contains("keys") ? &t["keys"] : nullptr;
    if (!keys || !keys->is_array() || keys->empty()) {
      fail(keys ? ptr + "/keys" : ptr, field + ".keys",
           "expected an array of keys [time, values...], found " + (keys ? describeJson(*keys) : "nothing"));
      return;
    }
    // Only faults from the keys decide whether the track is kept; unknown keys reported above do
    // not count. Going through all keys even after a bad one lets a single load report every
    // faulty key.
    const size_t before = errors.size();
    for (size_t i = 0; i < keys->size(); ++i) {
      key((*keys)[i], out.property, ptr + "/keys/" + std::to_string(i), field + ".keys[" + std::to_string(i) + "]",
          out);
    }
    if (errors.size() == before) clip.tracks.push_back(std::move(out));
  }

  // Fills `out` from a clip object, whether inline in a state or the root of a clip file. The
  // length has to be read before the events, since each event time is checked against it; when it
  // is missing or not a number it stays 0, and events later than 0 are then reported as well.
  void clip(const Json& c, const std::string& ptr, const std::string& field, AnimClip& out) {
    if (!c.is_object()) {
      fail(ptr, field, "expected a clip object or a clip file name, found " + describeJson(c));
      return;
    }
    onlyKeys(c, ptr, field, {"length", "tracks", "events"});
    if (!c.contains("length")) {
      fail(ptr, field + ".length", "expected the clip's length in seconds, found nothing");
    } else if (number(c["length"], ptr + "/length", field + ".length", out.length) && out.length < 0.0f) {
      fail(ptr + "/length", field + ".length", "expected a length of 0 or more, found " + describeJson(c["length"]));
    }
    if (c.contains("tracks")) {
      const Json& tracks = c["tracks"];
      if (!tracks.is_array()) {
        fail(ptr + "/tracks", field + ".tracks", "expected an array of tracks, found " + describeJson(tracks));
      } else {
        for (size_t i = 0; i < tracks.size(); ++i) {
          track(tracks[i], ptr + "/tracks/" + std::to_string(i), field + ".tracks[" + std::to_string(i) + "]", out);
        }
      }
    }
    if (c.contains("events")) {
      const Json& events = c["events"];
      if (!events.is_array()) {
        fail(ptr + "/events", field + ".events", "expected an array of events, found " + describeJson(events));
        return;
      }
      for (size_t i = 0; i < events.size(); ++i) {
        const std::string p = ptr + "/events/" + std::to_string(i);
        const std::string f = field + ".events[" + std::to_string(i) + "]";
        const Json& e = events[i];
        AnimEvent ev;
        if (!e.is_object()) {
          fail(p, f, "expected {\"time\": seconds, \"call\": \"Operation\"}, found " + describeJson(e));
          continue;
        }
        onlyKeys(e, p, f, {"time", "call"});
        if (!e.contains("time")) {
          fail(p, f + ".time", "expected a time in seconds, found nothing");
          continue;
        }
        if (!number(e["time"], p + "/time", f + ".time", ev.time)) continue;
        if (ev.time < 0.0f || ev.time > out.length) {
          fail(p + "/time", f + ".time",
               "expected a time within the clip (0 to " + std::to_string(out.length) + "), found " + describeJson(e["time"]));
          continue;
        }
        if (!text(e, "call", p, f, ev.call, false)) continue;
        out.events.push_back(std::move(ev));
      }
      // Events may be written in any order in the file, but AnimClip promises time order. The
      // stable sort keeps events that share a time in the order they were written.
      std::stable_sort(out.events.begin(), out.events.end(),
                       [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    }
  }

  // Reads the file afresh on each call, so two states naming the same file get separate clips.
  // Returns null on failure, with the fault in one of two lists: an unreadable file is a fault of
  // the state that named it, while faults inside the file go to otherFiles.
  std::shared_ptr<const AnimClip> clipFile(const std::string& name, const std::string& ptr, const std::string& field) {
    const std::string path = clipDir.empty() ? name : clipDir + "/" + name;
    std::string txt;
    std::string reason;
    if (!readAssetText(path, txt, reason)) {
      fail(ptr, field, "expected a readable clip file, found " + inQuotes(path) + " (" + reason + ")");
      return nullptr;
    }
    // The nested reader has its own document and error list, so positions refer to the clip file's
    // text and not to the controller's. Its error text comes back fully formatted, which is why it
    // is not passed through fail() again.
    AnimReader sub{{JsonDocument{path, std::move(txt), {}}, {}}, clipDir, {}, {}};
    auto c = std::make_shared<AnimClip>();
    c->name = path;
    std::string error;
    if (!readLocatedDocument(sub.doc, sub.errors, error, [&] { sub.clip(sub.doc.root, "", "clip", *c); })) {
      otherFiles.push_back(error);
      return nullptr;
    }
    return c;
  }

  // Adds one state to the controller. Without a usable, unique name the state is dropped, and
  // transitions that mention it are then reported too.
  void state(const Json& s, const std::string& ptr, const std::string& field) {
    if (!s.is_object()) {
      fail(ptr, field, "expected a state object, found " + describeJson(s));
      return;
    }
    onlyKeys(s, ptr, field, {"name", "clip", "loop", "speed"});
    AnimState st;
    if (!text(s, "name", ptr, field, st.name, false)) return;
    // "Any" is reserved because a transition's "from" uses it to match whichever state is current.
    // The lookup sees only the states added so far, so of two equal names the later one is
    // reported.
    if (out.stateIndex(st.name) >= 0 || st.name == "Any") {
      fail(ptr + "/name", field + ".name", "expected a name no other state has (and not \"Any\"), found " + inQuotes(st.name));
      return;
    }
    if (s.contains("loop")) {
      if (!s["loop"].is_boolean()) {
        fail(ptr + "/loop", field + ".loop", "expected true or false, found " + describeJson(s["loop"]));
      } else {
        st.loop = s["loop"].get<bool>();
      }
    }
    if (s.contains("speed") && number(s["speed"], ptr + "/speed", field + ".speed", st.speed) && st.speed < 0.0f) {
      fail(ptr + "/speed", field + ".speed", "expected a speed of 0 or more, found " + describeJson(s["speed"]));
    }
    if (!s.contains("clip")) {
      fail(ptr, field + ".clip", "expected a clip (a file name or an object), found nothing");
    } else if (s["clip"].is_string()) {
      st.clip = clipFile(s["clip"].get<std::string>(), ptr + "/clip", field + ".clip");
    } else {
      auto c = std::make_shared<AnimClip>();
      c->name = doc.file + "#" + st.name;
      // Counting from here keeps an earlier fault in loop or speed from discarding a good inline
      // clip.
      const size_t before = errors.size();
      clip(s["clip"], ptr + "/clip", field + ".clip", *c);
      if (errors.size() == before) st.clip = c;
    }
    // A state whose clip failed is still added, with a null clip, so that transitions naming it do
    // not raise misleading faults of their own.
    out.states.push_back(std::move(st));
  }

  // States come first because both the initial state and the transitions are checked by name
  // against them. Without "initial" the index keeps its default 0, the first state; an unknown
  // name leaves -1 along with a fault.
  void read() {
    const Json& root = doc.root;
    if (!root.is_object()) {
      fail("", "", "expected a controller object {\"states\": [...], \"initial\": ..., \"transitions\": [...]}, found " +
                       describeJson(root));
      return;
    }
    onlyKeys(root, "", "", {"initial", "states", "transitions"});
    if (!root.contains("states") || !root["states"].is_array() || root["states"].empty()) {
      fail(root.contains("states") ? "/states" : "", "states",
           "expected a non-empty array of states, found " +
               (root.contains("states") ? describeJson(root["states"]) : std::string("nothing")));
      return;
    }
    const Json& states = root["states"];
    for (size_t i = 0; i < states.size(); ++i) state(states[i], "/states/" + std::to_string(i), "states[" + std::to_string(i) + "]");
    if (root.contains("initial")) {
      std::string initial;
      if (text(root, "initial", "", "controller", initial, false)) {
        out.initial = out.stateIndex(initial);
        if (out.initial < 0) fail("/initial", "initial", "expected the name of a state, found " + inQuotes(initial));
      }
    }
    if (!root.contains("transitions")) return;
    const Json& transitions = root["transitions"];
    if (!transitions.is_array()) {
      fail("/transitions", "transitions", "expected an array of transitions, found " + describeJson(transitions));
      return;
    }
    for (size_t i = 0; i < transitions.size(); ++i) {
      const std::string p = "/transitions/" + std::to_string(i);
      const std::string f = "transitions[" + std::to_string(i) + "]";
      const Json& t = transitions[i];
      if (!t.is_object()) {
        fail(p, f, "expected a transition object, found " + describeJson(t));
        continue;
      }
      onlyKeys(t, p, f, {"from", "to", "trigger", "duration"});
      AnimTransition tr;
      // The checks short-circuit, so a transition lacking several of these strings is reported for
      // the first one only.
      if (!text(t, "from", p, f, tr.from, false) || !text(t, "to", p, f, tr.to, false) ||
          !text(t, "trigger", p, f, tr.trigger, false)) {
        continue;
      }
      if (tr.from != "Any" && out.stateIndex(tr.from) < 0) {
        fail(p + "/from", f + ".from", "expected a state name or \"Any\", found " + inQuotes(tr.from));
        continue;
      }
      if (out.stateIndex(tr.to) < 0) {
        fail(p + "/to", f + ".to", "expected a state name, found " + inQuotes(tr.to));
        continue;
      }
      if (t.contains("duration") && number(t["duration"], p + "/duration", f + ".duration", tr.duration) &&
          tr.duration < 0.0f) {
        fail(p + "/duration", f + ".duration", "expected a duration of 0 or more, found " + describeJson(t["duration"]));
        continue;
      }
      out.transitions.push_back(std::move(tr));
    }
  }
};

// "anim/a.json" gives "anim"; a bare "a.json" gives "", for which clipFile() uses the clip name as
// it stands.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// A linear search that returns the first match; in a parsed controller names are unique, so the
// order does not matter.
int AnimController::stateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool parseAnimController(std::string text, const std::string& fileName, const std::string& clipDir,
                         AnimController& out, std::string& error) {
  AnimReader reader{{JsonDocument{fileName, std::move(text), {}}, {}}, clipDir, {}, {}};
  reader.out.file = fileName;
  const bool ok = readLocatedDocument(reader.doc, reader.errors, error, [&] { reader.read(); });
  // Faults of clip files are not in reader.errors, so `ok` alone does not cover them. They are
  // appended after the controller's own faults, one below the other, and fail the parse even when
  // the controller document itself is in order.
  if (!reader.otherFiles.empty()) {
    for (const std::string& e : reader.otherFiles) error += (error.empty() ? "" : "\n") + e;
    return false;
  }
  if (!ok) return false;
  // Assigned only here, so a failed parse leaves the caller's controller unchanged.
  out = std::move(reader.out);
  return true;
}

bool loadAnimController(const std::string& path, AnimController& out, std::string& error) {
  std::string text;
  std::string reason;
  if (!readAssetText(path, text, reason)) {
    error = path + ": " + reason;
    return false;
  }
  // Clip files are looked up relative to the controller's own folder.
  return parseAnimController(std::move(text), path, directoryOf(path), out, error);
}

// A first request loads the file and stores the outcome either way: a failure becomes an entry
// with a null controller and its error text, so a broken file is not read again on every request.
// Entries are keyed by the path exactly as given. Callers share ownership, so a controller they
// hold outlives clear().
std::shared_ptr<const AnimController> AnimControllerCache::get(const std::string& assetPath, std::string* error) {
  auto it = entries_.find(assetPath);
  if (it == entries_.end()) {
    Entry entry;
    auto c = std::make_shared<AnimController>();
    if (loadAnimController(assetsRoot_.empty() ? assetPath : assetsRoot_ + "/" + assetPath, *c, entry.error)) {
      entry.controller = std::move(c);
    }
    it = entries_.emplace(assetPath, std::move(entry)).first;
  }
  // Copied on cache hits too, so later callers also learn why a controller is null.
  if (error) *error = it->second.error;
  return it->second.controller;
}

}  // namespace tall
