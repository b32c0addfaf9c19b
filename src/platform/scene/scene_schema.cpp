/*
 * Builds the schema as one Json tree, taking component fields from the registry and layer names
 * from the layer table. Small helpers each return a fragment, and sceneSchema files the shared
 * ones under "definitions". Fragments point at one another by name through defRef, which is how an
 * object can contain children of its own kind. The names given to defRef must therefore match the
 * keys sceneSchema sets. Choices between shapes are written as if/then/else, and sceneSchemaText
 * turns the finished tree into text.
 */
#include "platform/scene/scene_schema.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tall {

namespace {

const char* kDraft = "http://json-schema.org/draft-07/schema#";

Json defRef(const std::string& definition) { return Json{{"$ref", "#/definitions/" + definition}}; }

Json arrayOf(Json items) { return Json{{"type", "array"}, {"items", std::move(items)}}; }

// Defaults come from float members: 0.1f is written 0.1, not 0.10000000149011612 (the fewest
// digits that read back as the same float; std::to_chars of a float is missing in some libc++).
void shortestFloats(Json& j) {
  // Integers, booleans and strings pass through untouched; arrays and objects are walked so that
  // nested floats, such as a vector's components, are shortened too.
  if (j.is_number_float()) {
    const auto f = static_cast<float>(j.get<double>());
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart, so a finite value finds its
    // match by the last round. 0.1f already matches at one digit, as "0.1".
    for (int digits = 1; digits <= 9; ++digits) {
      std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
      if (std::strtof(buf, nullptr) == f) break;
    }
    // Parsed as a double, because widening the float again would bring the long digits back.
    j = std::strtod(buf, nullptr);
  } else if (j.is_structured()) {
    for (auto& e : j) shortestFloats(e);
  }
}

// "type" may be one name or an array of names, and both forms are checked. A schema without "type"
// counts as not allowing null.
bool allowsNull(const Json& s) {
  auto t = s.find("type");
  if (t == s.end()) return false;
  if (t->is_string()) return *t == "null";
  for (const auto& e : *t) {
    if (e == "null") return true;
  }
  return false;
}

// The field's accessor supplies the value's shape; this adds the description and either a ban on
// null or the default.
Json fieldSchema(const ComponentType& type, const FieldDecl& decl) {
  Json s;
  decl.access().schema(s);
  s["description"] = decl.access().expected() + (decl.isRequired() ? " (required)" : "");
  if (decl.isRequired()) {
    // "required" asks only that the key be present, so an explicit null would satisfy it where the
    // type admits null; "not" closes that gap.
    if (allowsNull(s)) s["not"] = Json{{"type", "null"}};
  } else {
    Json d;
    // The default is read from the type's default component through the same accessor, so it
    // follows the code when a member's initial value changes.
    decl.access().write(type.defaults(), d);
    shortestFloats(d);
    s["default"] = std::move(d);
  }
  return s;
}

// A component as the "components" array holds it (with "type") or as an override's "fields" do.
Json componentSchema(const ComponentType& type, bool withType) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const auto& decl : type.fields()) {
    properties[decl->name()] = fieldSchema(type, *decl);
    // An override changes only some of the fields, so only the full form lists the required ones.
    if (withType && decl->isRequired()) required.push_back(decl->name());
  }
  properties["enabled"] = Json{{"type", "boolean"}, {"default", true}, {"description", "true or false"}};
  Json s{{"type", "object"}, {"additionalProperties", false}};
  if (withType) {
    // "type" has to be listed as a property as well as required, since additionalProperties is
    // false and would reject it otherwise.
    properties["type"] = Json{{"const", type.name()}};
    required.insert(required.begin(), "type");
    s["required"] = std::move(required);
    s["description"] = "A " + type.name() + " component";
  }
  s["properties"] = std::move(properties);
  return s;
}

// "type" picks the one component schema that applies; unknown types fail the enum.
Json componentDispatch(const std::vector<std::string>& names) {
  Json cases = Json::array();
  for (const auto& n : names) {
    // "properties" holds trivially for a missing key, so the condition also requires "type";
    // without that, a component lacking it would match every case and be checked against all the
    // component schemas.
    cases.push_back(Json{{"if", Json{{"properties", Json{{"type", Json{{"const", n}}}}}, {"required", Json::array({"type"})}}},
                         {"then", defRef("component." + n)}});
  }
  return Json{{"type", "object"},
              {"required", Json::array({"type"})},
              {"properties", Json{{"type", Json{{"enum", names}, {"description", "a component type name"}}}}},
              {"allOf", std::move(cases)}};
}

Json overrideSchema(const std::vector<std::string>& names) {
  Json cases = Json::array();
  // What "fields" may hold depends on "component": without it the keys are those of the object
  // itself, with it they are that component type's fields. The main schema below says only that
  // "fields" is an object, and these cases narrow it.
  cases.push_back(Json{{"if", Json{{"required", Json::array({"component"})}}},
                       {"else", Json{{"properties", Json{{"fields", defRef("objectOverride")}}}}}});
  for (const auto& n : names) {
    cases.push_back(
        Json{{"if", Json{{"properties", Json{{"component", Json{{"const", n}}}}}, {"required", Json::array({"component"})}}},
             {"then", Json{{"properties", Json{{"fields", defRef("fields." + n)}}}}}});
  }
  return Json{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", Json::array({"fields"})},
      {"properties",
       Json{{"path", Json{{"type", "string"}, {"description", "a path below the instance (\"\" for its root)"}}},
            {"component", Json{{"enum", names}, {"description", "a component type of the object at path"}}},
            {"fields", Json{{"type", "object"}}}}},
      {"allOf", std::move(cases)}};
}

// The keys an object and an instance share; `fileRoot` adds "$schema", allowed only at a file's top.
Json objectProperties(bool fileRoot) {
  // "children" refers to "object" by name rather than embedding it, which lets the nesting recurse
  // without end.
  Json p{{"name", Json{{"type", "string"}}},
         {"id", Json{{"type", "string"}, {"minLength", 1}, {"description", "unique in the file; \"#id\" refers to it"}}},
         {"active", Json{{"type", "boolean"}, {"default", true}}},
         {"layer", defRef("layer")},
         {"tag", Json{{"type", "string"}, {"default", "Untagged"}}},
         {"transform", defRef("transform")},
         {"components", arrayOf(defRef("component"))},
         {"children", arrayOf(defRef("object"))}};
  if (fileRoot) p["$schema"] = Json{{"type", "string"}};
  return p;
}

Json plainObjectSchema(bool fileRoot) {
  return Json{{"type", "object"},
              {"additionalProperties", false},
              {"required", Json::array({"name"})},
              {"properties", objectProperties(fileRoot)}};
}

// Repeats the whole shared key list instead of extending the plain object's schema, because
// additionalProperties sees only the properties beside it. "name" is optional here, unlike in a
// plain object.
Json instanceSchema(bool fileRoot) {
  Json p = objectProperties(fileRoot);
  p["template"] = Json{{"type", "string"}, {"description", "a template asset path, \"templates/lion.json\""}};
  p["overrides"] = arrayOf(defRef("override"));
  return Json{{"type", "object"}, {"additionalProperties", false}, {"required", Json::array({"template"})}, {"properties", p}};
}

// A template instance names its template; anything else is a plain object.
Json objectChoice(const std::string& instance, const std::string& plain) {
  // "required" passes for anything that is not an object, so the condition tests the type too; a
  // number or string then goes to the plain schema and fails its "type".
  return Json{{"if", Json{{"type", "object"}, {"required", Json::array({"template"})}}}, {"then", defRef(instance)}, {"else", defRef(plain)}};
}

Json transformSchema() {
  Json vec3;
  // The typed null pointer carries no value; its type selects which schemaOf is called.
  detail::schemaOf(static_cast<const Vector3*>(nullptr), vec3);
  Json number;
  detail::schemaOf(static_cast<const float*>(nullptr), number);
  Json rotation = vec3;
  rotation["description"] = "Euler degrees, applied z, then x, then y";
  return Json{{"type", "object"},
              {"additionalProperties", false},
              {"properties", Json{{"position", vec3},
                                  {"rotation", std::move(rotation)},
                                  {"scale", Json{{"anyOf", Json::array({vec3, number})},
                                                 {"description", "three numbers or one"}}}}}};
}

}  // namespace

Json sceneSchema(const ComponentRegistry& registry, const LayerTable& layers) {
  const std::vector<std::string> names = registry.typeNames();
  Json layerNames = Json::array();
  for (int i = 0; i < kLayerCount; ++i) {
    // Layer slots without a name are left out, so the enum offers only names that a file can use.
    if (!layers.nameOf(i).empty()) layerNames.push_back(layers.nameOf(i));
  }

  Json defs = Json::object();
  defs["sceneFile"] = Json{{"type", "object"},
                           {"additionalProperties", false},
                           {"required", Json::array({"objects"})},
                           {"properties", Json{{"$schema", Json{{"type", "string"}}},
                                               {"name", Json{{"type", "string"}, {"description", "defaults to the file's name"}}},
                                               {"objects", arrayOf(defRef("object"))}}}};
  // Each file-root variant differs from its nested twin only in accepting "$schema"; children
  // always go through "object", so the key is refused further down.
  defs["templateFile"] = objectChoice("instance.fileRoot", "object.fileRoot");
  defs["object"] = objectChoice("instance", "object.plain");
  defs["object.plain"] = plainObjectSchema(false);
  defs["object.fileRoot"] = plainObjectSchema(true);
  defs["instance"] = instanceSchema(false);
  defs["instance.fileRoot"] = instanceSchema(true);
  defs["layer"] = Json{{"enum", layerNames}, {"default", "Default"}, {"description", "a layer of settings/layers.json"}};
  defs["transform"] = transformSchema();
  defs["component"] = componentDispatch(names);
  defs["override"] = overrideSchema(names);
  Json objectOverride = Json{{"type", "object"}, {"additionalProperties", false}};
  objectOverride["properties"] = objectProperties(false);
  // An object override can change name, active, layer, tag and transform. With these three keys
  // erased, additionalProperties rejects them.
  for (const char* k : {"id", "components", "children"}) objectOverride["properties"].erase(k);
  defs["objectOverride"] = std::move(objectOverride);
  for (const auto& n : names) {
    // The names come from this same registry, which is why the result of find is dereferenced
    // directly.
    const ComponentType& type = *registry.find(n);
    // Two definitions per type: "component." is the target of componentDispatch, "fields." that of
    // overrideSchema.
    defs["component." + n] = componentSchema(type, true);
    defs["fields." + n] = componentSchema(type, false);
  }

  return Json{{"$schema", kDraft},
              {"title", "Tall Order scene or template file"},
              {"description",
               "A scene file holds \"objects\"; a template file holds one object, the template's root. "
               "Generated by `tallorder schema` from the component registry."},
              {"if", Json{{"type", "object"}, {"required", Json::array({"objects"})}}},
              {"then", defRef("sceneFile")},
              {"else", defRef("templateFile")},
              {"definitions", std::move(defs)}};
}

std::string sceneSchemaText(const ComponentRegistry& registry, const LayerTable& layers) {
  return sceneSchema(registry, layers).dump(2) + "\n";
}

std::string schemaReferenceFrom(const std::string& assetPath, const std::string& schemaAssetPath) {
  namespace fs = std::filesystem;
  // Works on the path text alone, without touching the disk. From "scenes/level1.json" to
  // "schema/scene.schema.json" gives "../schema/scene.schema.json"; a file at the top of the
  // assets folder gets the schema path unchanged. generic_string keeps forward slashes on every
  // platform.
  const fs::path from = fs::path(assetPath).parent_path();
  return fs::path(schemaAssetPath).lexically_relative(from.empty() ? fs::path(".") : from).generic_string();
}

}  // namespace tall
