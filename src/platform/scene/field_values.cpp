/*
 * Turns JSON values into component field values and back, and supplies the wording of what each
 * type expects. A reader checks the JSON kind and range before it assigns, and reports a mismatch
 * through FieldReader::fail, which adds the place in the file. References to objects and
 * components are only queued here and get their value later through a setter, while template
 * references are requested at once. Callers step through arrays and records with an enter and a
 * leave around each value, so that messages name the right place.
 */
#include "platform/json/json.h"
#include "platform/scene/load_context.h"
#include "platform/scene/registry.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace tall::detail {

namespace {

// The range is tested on the double because converting one beyond float range is undefined.
// Integers pass too, so 1 reads as 1.0f; on failure `out` is untouched.
bool readNumber(const Json& j, float& out) {
  if (!j.is_number()) return false;
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
  out = static_cast<float>(d);
  return true;
}

template <class V>
void readFloats(const Json& j, V& out, FieldReader& r, const std::string& expected) {
  constexpr int N = V::length();
  // Elements gather here first, so a fault in a later one does not leave `out` half written.
  float values[N];
  if (!j.is_array() || j.size() != N) {
    r.fail(expected, j);
    return;
  }
  for (int i = 0; i < N; ++i) {
    const Json& element = j[static_cast<size_t>(i)];
    if (readNumber(element, values[i])) continue;
    // The element at fault, by its index: "position[1]: expected a number, found \"up\"".
    r.enter(static_cast<size_t>(i));
    r.fail(element.is_number() ? "a finite number within float range" : "a number", element);
    r.leave();
    return;
  }
  for (int i = 0; i < N; ++i) out[i] = values[i];
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readColourString(const std::string& s, Vector4& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  // Alpha starts at 1 for the six-digit form: "#FF8000" takes three passes and gives (1, 128/255,
  // 0, 1). With eight digits a fourth pass replaces the alpha.
  float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    int hi = hexDigit(s[1 + i * 2]);
    int lo = hexDigit(s[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = Vector4(c[0], c[1], c[2], c[3]);
  return true;
}

}  // namespace

void readValue(const Json& j, bool& out, FieldReader& r) {
  if (j.is_boolean()) {
    out = j.get<bool>();
  } else {
    r.fail(expectedText(&out), j);
  }
}

void readValue(const Json& j, int& out, FieldReader& r) {
  // The library counts unsigned values as integers too, so this branch comes first. Comparing as
  // uint64_t keeps a huge value from wrapping into the accepted range.
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (v <= static_cast<uint64_t>(INT_MAX)) {
      out = static_cast<int>(v);
      return;
    }
  } else if (j.is_number_integer()) {
    auto v = j.get<int64_t>();
    if (v >= INT_MIN && v <= INT_MAX) {
      out = static_cast<int>(v);
      return;
    }
  } else if (j.is_number_float()) {
    double d = j.get<double>();
    // A whole number written as a float is accepted: 3.0 gives 3, while 2.5 is refused. The range
    // is checked before the cast, which is undefined for values an int cannot hold.
    if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) {
      out = static_cast<int>(d);
      return;
    }
  }
  r.fail(j.is_number() && (j.is_number_integer() || j.is_number_unsigned()) ? "an integer that fits in 32 bits"
                                                                                : expectedText(&out),
         j);
}

void readValue(const Json& j, float& out, FieldReader& r) {
  if (!readNumber(j, out)) r.fail(j.is_number() ? "a finite number within float range" : expectedText(&out), j);
}

void readValue(const Json& j, std::string& out, FieldReader& r) {
  if (j.is_string()) {
    out = j.get<std::string>();
  } else {
    r.fail(expectedText(&out), j);
  }
}

void readValue(const Json& j, Vector2& out, FieldReader& r) { readFloats(j, out, r, expectedText(&out)); }

void readValue(const Json& j, Vector3& out, FieldReader& r) { readFloats(j, out, r, expectedText(&out)); }

void readValue(const Json& j, Vector4& out, FieldReader& r) {
  if (j.is_string()) {
    if (!readColourString(j.get_ref<const std::string&>(), out)) r.fail(expectedText(&out), j);
    return;
  }
  readFloats(j, out, r, expectedText(&out));
}

void readValue(const Json& j, ObjectRef& out, FieldReader& r) {
  if (j.is_null()) {
    out.reset();
  } else if (j.is_string()) {
    // The setter keeps the address of `out`, so the field must stay where it is until the
    // references are resolved, or the request must be dropped with replaceEarlierValue.
    r.requestObject(j.get<std::string>(), [&out](SceneObject* o) { out = ObjectRef(o); });
  } else {
    r.fail(expectedText(&out), j);
  }
}

void readValue(const Json& j, TemplateRef& out, FieldReader& r) {
  if (j.is_null()) {
    out = TemplateRef();
  } else if (j.is_string()) {
    // A failed request returns an empty TemplateRef, so the field is then cleared, not left as it
    // was.
    out = r.requestTemplate(j);
  } else {
    r.fail(expectedText(&out), j);
  }
}

// `match` travels with the queued request: the resolver uses it to tell component requests from
// object requests, and then to accept or refuse a component.
void readComponentRef(const Json& j, FieldReader& r, ComponentMatch match, const char* typeLabel,
                      std::function<void(Component*)> set) {
  if (j.is_null()) {
    set(nullptr);
  } else if (j.is_string()) {
    r.requestComponent(j.get<std::string>(), match, typeLabel, std::move(set));
  } else {
    r.fail(componentRefText(typeLabel), j);
  }
}

// Accepts a name or its integer: with Low = 0 and High = 2, both "High" and 2 give 2, while 1
// fails with "one of Low, High". A float such as 2.0 does not match.
bool readEnum(const Json& j, const std::vector<std::pair<std::string, int64_t>>& names, FieldReader& r,
              int64_t& out) {
  for (const auto& [name, value] : names) {
    if ((j.is_string() && j.get_ref<const std::string&>() == name) ||
        ((j.is_number_integer() || j.is_number_unsigned()) && j.get<int64_t>() == value)) {
      out = value;
      return true;
    }
  }
  std::string expected = "one of ";
  for (size_t i = 0; i < names.size(); ++i) {
    expected += (i ? ", " : "") + names[i].first;
  }
  r.fail(expected, j);
  return false;
}

bool beginArray(const Json& j, FieldReader& r, const std::string& expected, size_t& count) {
  if (!j.is_array()) {
    r.fail(expected, j);
    return false;
  }
  count = j.size();
  return true;
}

const Json& arrayElement(const Json& j, size_t index) { return j[index]; }
void enterElement(FieldReader& r, size_t index) { r.enter(index); }

bool isObject(const Json& j) { return j.is_object(); }

// The pointers lead into `j`, so it must outlive the list and stay unchanged while the list is in
// use.
std::vector<std::pair<std::string, const Json*>> objectItems(const Json& j) {
  std::vector<std::pair<std::string, const Json*>> items;
  for (auto it = j.begin(); it != j.end(); ++it) items.emplace_back(it.key(), &it.value());
  return items;
}

void enterKey(FieldReader& r, const std::string& key) { r.enterKey(key); }

void failValue(FieldReader& r, const std::string& expected, const Json& found, const std::string& note) {
  r.fail(expected, found, note);
}

void makeEmptyObject(Json& out) { out = Json::object(); }

Json& objectMember(Json& out, const std::string& key) { return out[key]; }
void leaveElement(FieldReader& r) { r.leave(); }

void writeValue(const bool& v, Json& out) { out = v; }
void writeValue(const int& v, Json& out) { out = v; }
void writeValue(const float& v, Json& out) { out = v; }
void writeValue(const std::string& v, Json& out) { out = v; }
void writeValue(const Vector2& v, Json& out) { out = Json::array({v.x, v.y}); }
void writeValue(const Vector3& v, Json& out) { out = Json::array({v.x, v.y, v.z}); }
void writeValue(const Vector4& v, Json& out) { out = Json::array({v.x, v.y, v.z, v.w}); }

void writeValue(const ObjectRef& v, Json& out) {
  if (const SceneObject* o = v.get()) {
    out = o->transform().path();
  } else {
    out = nullptr;
  }
}

void writeValue(const TemplateRef& v, Json& out) {
  if (v.assetPath().empty()) {
    out = nullptr;
  } else {
    out = v.assetPath();
  }
}

void writeComponentRef(const Component* c, Json& out) {
  if (c) {
    // The resolver splits at the last colon, so the type name can pick between components of
    // different types on one object.
    out = c->object().transform().path() + ":" + c->typeName();
  } else {
    out = nullptr;
  }
}

void writeEnum(int64_t value, const std::vector<std::pair<std::string, int64_t>>& names, Json& out) {
  for (const auto& [name, v] : names) {
    if (v == value) {
      out = name;
      return;
    }
  }
  out = value;
}

// The reference holds only until the next append, which may move the elements; fill each element
// before adding another.
Json& appendElement(Json& array) {
  array.push_back(Json());
  return array.back();
}

void makeEmptyArray(Json& out) { out = Json::array(); }

// The pointer only selects the overload and is never read, so the resolver can ask with a typed
// null.
std::string expectedText(const bool*) { return "true or false"; }
std::string expectedText(const int*) { return "an integer"; }
std::string expectedText(const float*) { return "a number"; }
std::string expectedText(const std::string*) { return "a string"; }
std::string expectedText(const Vector2*) { return "an array of 2 numbers"; }
std::string expectedText(const Vector3*) { return "an array of 3 numbers"; }
std::string expectedText(const Vector4*) { return "an array of 4 numbers or a colour \"#RRGGBB\" or \"#RRGGBBAA\""; }
std::string expectedText(const ObjectRef*) { return "an object path or \"#id\" (or null)"; }
std::string expectedText(const TemplateRef*) { return "a template asset path (or null)"; }
std::string componentRefText(const char* typeLabel) {
  return std::string("the path of an object with a ") + typeLabel + " (\"path\" or \"path:Type\", or null)";
}

}  // namespace tall::detail
