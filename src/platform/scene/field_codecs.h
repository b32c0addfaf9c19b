// How each field type is read from a scene file, written to a dump, copied and remapped;
// included by registry.h, not on its own. The JSON work happens in field_values.cpp.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/field_types.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The web page (TALL_WEB_PAGE) writes no JSON Schema: the editors' and CI's tools do.
#if TALL_WEB_PAGE
#define TALL_FIELD_SCHEMA 0
#else
#define TALL_FIELD_SCHEMA 1
#endif

namespace tall {

// The loader's side of reading one field value; defined by the scene loader.
class FieldReader;

// The fields of a plain record (a struct of plain values or enums), written in scene files as an
// object with one key per field. A struct becomes a field type by declaring them once:
//   static void declareRecord(RecordFields<R>& f) { f.field("speed", &R::speed); ... }
template <class R>
class RecordFields;

namespace detail {

using Json = nlohmann::json;
using ComponentMatch = bool (*)(const Component&);

template <class C>
const char* componentTypeLabel() {
  if constexpr (requires { C::kTypeName; }) {
    return C::kTypeName;
  } else {
    return "component";
  }
}

// Reading: each reports a wrong value through the reader and leaves `out` as it was.
void readValue(const Json& j, bool& out, FieldReader& r);
void readValue(const Json& j, int& out, FieldReader& r);
void readValue(const Json& j, float& out, FieldReader& r);
void readValue(const Json& j, std::string& out, FieldReader& r);
void readValue(const Json& j, Vector2& out, FieldReader& r);
void readValue(const Json& j, Vector3& out, FieldReader& r);
void readValue(const Json& j, Vector4& out, FieldReader& r);
void readValue(const Json& j, ObjectRef& out, FieldReader& r);
void readValue(const Json& j, TemplateRef& out, FieldReader& r);
// Component references resolve once the whole file is read; `set` receives the match (or null).
void readComponentRef(const Json& j, FieldReader& r, ComponentMatch match, const char* typeLabel,
                      std::function<void(Component*)> set);
bool readEnum(const Json& j, const std::vector<std::pair<std::string, int64_t>>& names, FieldReader& r,
              int64_t& out);
// Array plumbing for std::vector fields, so that the element loop below needs no JSON header.
bool beginArray(const Json& j, FieldReader& r, const std::string& expected, size_t& count);
const Json& arrayElement(const Json& j, size_t index);
void enterElement(FieldReader& r, size_t index);
void leaveElement(FieldReader& r);

template <class R>
concept FieldRecord = requires(RecordFields<R>& f) { R::declareRecord(f); };

// Record plumbing, so that the templates below need no JSON header.
bool isObject(const Json& j);
std::vector<std::pair<std::string, const Json*>> objectItems(const Json& j);
void enterKey(FieldReader& r, const std::string& key);
void failValue(FieldReader& r, const std::string& expected, const Json& found, const std::string& note = {});
void makeEmptyObject(Json& out);
Json& objectMember(Json& out, const std::string& key);

template <FieldRecord R>
void readValue(const Json& j, R& out, FieldReader& r);

template <class C>
void readValue(const Json& j, Handle<C>& out, FieldReader& r) {
  readComponentRef(
      j, r, [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; }, componentTypeLabel<C>(),
      [&out](Component* c) { out = Handle<C>(dynamic_cast<C*>(c)); });
}

template <class V>
void readValue(const Json& j, std::vector<V>& out, FieldReader& r);

// Writing, for debug dumps: references as paths from the scene root.
void writeValue(const bool& v, Json& out);
void writeValue(const int& v, Json& out);
void writeValue(const float& v, Json& out);
void writeValue(const std::string& v, Json& out);
void writeValue(const Vector2& v, Json& out);
void writeValue(const Vector3& v, Json& out);
void writeValue(const Vector4& v, Json& out);
void writeValue(const ObjectRef& v, Json& out);
void writeValue(const TemplateRef& v, Json& out);
void writeComponentRef(const Component* c, Json& out);
void writeEnum(int64_t value, const std::vector<std::pair<std::string, int64_t>>& names, Json& out);
Json& appendElement(Json& array);
void makeEmptyArray(Json& out);

template <FieldRecord R>
void writeValue(const R& v, Json& out);

template <class C>
void writeValue(const Handle<C>& v, Json& out) {
  writeComponentRef(v.get(), out);
}
template <class V>
void writeValue(const std::vector<V>& v, Json& out) {
  makeEmptyArray(out);
  for (const auto& e : v) writeValue(static_cast<const V&>(e), appendElement(out));
}

// What a value of each type looks like in a scene file, for "expected ..." messages.
std::string expectedText(const bool*);
std::string expectedText(const int*);
std::string expectedText(const float*);
std::string expectedText(const std::string*);
std::string expectedText(const Vector2*);
std::string expectedText(const Vector3*);
std::string expectedText(const Vector4*);
std::string expectedText(const ObjectRef*);
std::string expectedText(const TemplateRef*);
std::string componentRefText(const char* typeLabel);
template <FieldRecord R>
std::string expectedText(const R*);
template <class C>
std::string expectedText(const Handle<C>*) {
  return componentRefText(componentTypeLabel<C>());
}
template <class V>
std::string expectedText(const std::vector<V>*) {
  return "an array, each element " + expectedText(static_cast<const V*>(nullptr));
}

// The JSON Schema of a value of each type: the same rules as the readers above, for editors and
// for checking files ahead of time (scene_schema.h puts them together).
void schemaOf(const bool*, Json& out);
void schemaOf(const int*, Json& out);
void schemaOf(const float*, Json& out);
void schemaOf(const std::string*, Json& out);
void schemaOf(const Vector2*, Json& out);
void schemaOf(const Vector3*, Json& out);
void schemaOf(const Vector4*, Json& out);
void schemaOf(const ObjectRef*, Json& out);
void schemaOf(const TemplateRef*, Json& out);
void componentRefSchema(const char* typeLabel, Json& out);
void enumSchema(const std::vector<std::pair<std::string, int64_t>>& names, Json& out);
// Makes `out` an array schema and returns the schema of its elements.
Json& arraySchemaItems(Json& out);
// Makes `out` the schema of a record (an object of known keys only) and returns its "properties".
Json& recordSchemaProperties(Json& out);
template <FieldRecord R>
void schemaOf(const R*, Json& out);
template <class C>
void schemaOf(const Handle<C>*, Json& out) {
  componentRefSchema(componentTypeLabel<C>(), out);
}
template <class V>
void schemaOf(const std::vector<V>*, Json& out) {
  schemaOf(static_cast<const V*>(nullptr), arraySchemaItems(out));
}

// References are remapped after a deep copy; plain values hold none.
template <class V>
void remapValue(V&, const RefRemap&) {}
inline void remapValue(ObjectRef& v, const RefRemap& m) {
  auto it = m.objects.find(v.get());
  if (it != m.objects.end()) v = ObjectRef(it->second);
}
template <class C>
void remapValue(Handle<C>& v, const RefRemap& m) {
  auto it = m.components.find(v.get());
  if (it != m.components.end()) v = Handle<C>(dynamic_cast<C*>(it->second));
}
template <class V>
void remapValue(std::vector<V>& v, const RefRemap& m) {
  if constexpr (!std::is_same_v<V, bool>) {
    for (auto& e : v) remapValue(e, m);
  }
}

template <class V>
struct HasRefs : std::false_type {};
template <class C>
struct HasRefs<Handle<C>> : std::true_type {};
template <class V>
struct HasRefs<std::vector<V>> : HasRefs<V> {};

template <class V>
struct IsFieldValue
    : std::bool_constant<std::is_same_v<V, bool> || std::is_same_v<V, int> || std::is_same_v<V, float> ||
                         std::is_same_v<V, std::string> || std::is_same_v<V, Vector2> ||
                         std::is_same_v<V, Vector3> || std::is_same_v<V, Vector4> ||
                         std::is_same_v<V, TemplateRef> || FieldRecord<V>> {};
template <class C>
struct IsFieldValue<Handle<C>>
    : std::bool_constant<std::is_same_v<C, SceneObject> || std::is_base_of_v<Component, C>> {};
template <class V>
struct IsFieldValue<std::vector<V>> : IsFieldValue<V> {};

template <class V>
void readValue(const Json& j, std::vector<V>& out, FieldReader& r) {
  size_t count = 0;
  if (!beginArray(j, r, expectedText(static_cast<const std::vector<V>*>(nullptr)), count)) return;
  // Reference elements are written in place once resolved, so the vector is sized first.
  out.assign(count, V{});
  for (size_t i = 0; i < count; ++i) {
    enterElement(r, i);
    if constexpr (std::is_same_v<V, bool>) {
      bool b = false;
      readValue(arrayElement(j, i), b, r);
      out[i] = b;
    } else {
      readValue(arrayElement(j, i), out[i], r);
    }
    leaveElement(r);
  }
}

template <class V>
inline constexpr bool kIsPlainValue =
    std::is_same_v<V, bool> || std::is_same_v<V, int> || std::is_same_v<V, float> || std::is_same_v<V, std::string> ||
    std::is_same_v<V, Vector2> || std::is_same_v<V, Vector3> || std::is_same_v<V, Vector4>;

}  // namespace detail

template <class R>
class RecordFields {
 public:
  struct Entry {
    std::string name;
    std::function<void(R&, const detail::Json&, FieldReader&)> read;
    std::function<void(const R&, detail::Json&)> write;
#if TALL_FIELD_SCHEMA
    std::function<void(detail::Json&)> schema;
#endif
  };

  // bool, int, float, std::string, Vector2, Vector3, Vector4.
  template <class V>
  void field(const char* name, V R::*member) {
    static_assert(detail::kIsPlainValue<V>, "record fields: bool, int, float, std::string, Vector2..4 or an enum");
    entries_.push_back({name, [member](R& rec, const detail::Json& j, FieldReader& r) { detail::readValue(j, rec.*member, r); },
                        [member](const R& rec, detail::Json& out) { detail::writeValue(rec.*member, out); },
#if TALL_FIELD_SCHEMA
                        [](detail::Json& out) { detail::schemaOf(static_cast<const V*>(nullptr), out); }
#endif
    });
  }
  // An enum, written by name (an integer that is one of the values works too).
  template <class E>
  void field(const char* name, E R::*member, std::initializer_list<std::pair<const char*, E>> names) {
    static_assert(std::is_enum_v<E>, "a record field with a name list is an enum");
    std::vector<std::pair<std::string, int64_t>> list;
    for (const auto& [n, v] : names) list.emplace_back(n, static_cast<int64_t>(v));
    entries_.push_back({name,
                        [member, list](R& rec, const detail::Json& j, FieldReader& r) {
                          int64_t v = 0;
                          if (detail::readEnum(j, list, r, v)) rec.*member = static_cast<E>(v);
                        },
                        [member, list](const R& rec, detail::Json& out) {
                          detail::writeEnum(static_cast<int64_t>(rec.*member), list, out);
                        },
#if TALL_FIELD_SCHEMA
                        [list](detail::Json& out) { detail::enumSchema(list, out); }
#endif
    });
  }

  const std::vector<Entry>& entries() const { return entries_; }
  std::string keyList() const {
    std::string s;
    for (size_t i = 0; i < entries_.size(); ++i) s += (i ? ", " : "") + entries_[i].name;
    return s;
  }

  // The one description of R, built on first use.
  static const RecordFields& of() {
    static const RecordFields fields = [] {
      RecordFields f;
      R::declareRecord(f);
      return f;
    }();
    return fields;
  }

 private:
  std::vector<Entry> entries_;
};

namespace detail {

template <FieldRecord R>
std::string expectedText(const R*) {
  return "an object with the keys " + RecordFields<R>::of().keyList();
}

// Keys left out keep the record's defaults; an unknown key is an error naming the known ones.
template <FieldRecord R>
void readValue(const Json& j, R& out, FieldReader& r) {
  const RecordFields<R>& fields = RecordFields<R>::of();
  if (!isObject(j)) {
    failValue(r, expectedText(static_cast<const R*>(nullptr)), j);
    return;
  }
  for (const auto& [key, value] : objectItems(j)) {
    enterKey(r, key);
    bool known = false;
    for (const auto& e : fields.entries()) {
      if (e.name != key) continue;
      e.read(out, *value, r);
      known = true;
      break;
    }
    if (!known) failValue(r, "one of the keys " + fields.keyList(), *value, "unknown key");
    leaveElement(r);
  }
}

template <FieldRecord R>
void writeValue(const R& v, Json& out) {
  makeEmptyObject(out);
  for (const auto& e : RecordFields<R>::of().entries()) e.write(v, objectMember(out, e.name));
}

#if TALL_FIELD_SCHEMA
// Keys left out keep their defaults, so none is required; an unknown key is refused.
template <FieldRecord R>
void schemaOf(const R*, Json& out) {
  Json& properties = recordSchemaProperties(out);
  for (const auto& e : RecordFields<R>::of().entries()) e.schema(objectMember(properties, e.name));
}
#endif

// One declared field, with its type erased.
class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  virtual std::string expected() const = 0;
  virtual void read(Component& c, const Json& j, FieldReader& r) const = 0;
  virtual void copy(const Component& from, Component& to) const = 0;
  virtual void remap(Component& c, const RefRemap& m) const = 0;
  virtual void write(const Component& c, Json& out) const = 0;
#if TALL_FIELD_SCHEMA
  // The JSON Schema of the values that read() accepts.
  virtual void schema(Json& out) const = 0;
#endif
  virtual bool hasRefs() const = 0;
};

template <class T, class V>
class MemberField final : public FieldAccess {
 public:
  explicit MemberField(V T::*member) : member_(member) {}
  std::string expected() const override { return expectedText(static_cast<const V*>(nullptr)); }
  void read(Component& c, const Json& j, FieldReader& r) const override {
    readValue(j, static_cast<T&>(c).*member_, r);
  }
  void copy(const Component& from, Component& to) const override {
    static_cast<T&>(to).*member_ = static_cast<const T&>(from).*member_;
  }
  void remap(Component& c, const RefRemap& m) const override { remapValue(static_cast<T&>(c).*member_, m); }
  void write(const Component& c, Json& out) const override { writeValue(static_cast<const T&>(c).*member_, out); }
#if TALL_FIELD_SCHEMA
  void schema(Json& out) const override { schemaOf(static_cast<const V*>(nullptr), out); }
#endif
  bool hasRefs() const override { return HasRefs<V>::value; }

 private:
  V T::*member_;
};

template <class T, class E>
class EnumField final : public FieldAccess {
 public:
  EnumField(E T::*member, std::vector<std::pair<std::string, int64_t>> names)
      : member_(member), names_(std::move(names)) {}
  std::string expected() const override {
    std::string s = "one of ";
    for (size_t i = 0; i < names_.size(); ++i) s += (i ? ", " : "") + names_[i].first;
    return s;
  }
  void read(Component& c, const Json& j, FieldReader& r) const override {
    int64_t v = 0;
    if (readEnum(j, names_, r, v)) static_cast<T&>(c).*member_ = static_cast<E>(v);
  }
  void copy(const Component& from, Component& to) const override {
    static_cast<T&>(to).*member_ = static_cast<const T&>(from).*member_;
  }
  void remap(Component&, const RefRemap&) const override {}
  void write(const Component& c, Json& out) const override {
    writeEnum(static_cast<int64_t>(static_cast<const T&>(c).*member_), names_, out);
  }
#if TALL_FIELD_SCHEMA
  void schema(Json& out) const override { enumSchema(names_, out); }
#endif
  bool hasRefs() const override { return false; }

 private:
  E T::*member_;
  std::vector<std::pair<std::string, int64_t>> names_;
};

}  // namespace detail

}  // namespace tall
