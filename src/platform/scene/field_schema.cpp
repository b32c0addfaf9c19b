// The JSON Schema of each field type, kept beside the readers in field_values.cpp: a rule changed
// there is changed here too (the schema test reads shipped and broken files through both).
#include "platform/json/json.h"
#include "platform/scene/registry.h"

#include <cfloat>
#include <climits>

namespace tall::detail {

namespace {

// The readers refuse numbers that a float cannot hold.
Json floatSchema() {
  return Json{{"type", "number"}, {"minimum", -static_cast<double>(FLT_MAX)}, {"maximum", static_cast<double>(FLT_MAX)}};
}

Json floatsSchema(int n) {
  return Json{{"type", "array"}, {"items", floatSchema()}, {"minItems", n}, {"maxItems", n}};
}

}  // namespace

void schemaOf(const bool*, Json& out) { out = Json{{"type", "boolean"}}; }

void schemaOf(const int*, Json& out) {
  out = Json{{"type", "integer"}, {"minimum", INT_MIN}, {"maximum", INT_MAX}};
}

void schemaOf(const float*, Json& out) { out = floatSchema(); }
void schemaOf(const std::string*, Json& out) { out = Json{{"type", "string"}}; }
void schemaOf(const Vector2*, Json& out) { out = floatsSchema(2); }
void schemaOf(const Vector3*, Json& out) { out = floatsSchema(3); }

void schemaOf(const Vector4*, Json& out) {
  out = Json{{"anyOf", Json::array({floatsSchema(4), Json{{"type", "string"},
                                                          {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}})}};
}

void schemaOf(const ObjectRef*, Json& out) { out = Json{{"type", Json::array({"string", "null"})}}; }
void schemaOf(const TemplateRef*, Json& out) { out = Json{{"type", Json::array({"string", "null"})}}; }

void componentRefSchema(const char*, Json& out) { out = Json{{"type", Json::array({"string", "null"})}}; }

void enumSchema(const std::vector<std::pair<std::string, int64_t>>& names, Json& out) {
  Json values = Json::array();
  for (const auto& [name, value] : names) values.push_back(name);
  for (const auto& [name, value] : names) values.push_back(value);
  out = Json{{"enum", std::move(values)}};
}

Json& recordSchemaProperties(Json& out) {
  out = Json{{"type", "object"}, {"additionalProperties", false}, {"properties", Json::object()}};
  return out["properties"];
}

Json& arraySchemaItems(Json& out) {
  out = Json{{"type", "array"}, {"items", Json::object()}};
  return out["items"];
}

}  // namespace tall::detail
