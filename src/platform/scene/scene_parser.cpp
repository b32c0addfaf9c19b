/*
 * Turns a JSON scene or template document into a tree of ObjectPlan nodes in the LoadContext,
 * where faults are collected as well. Control descends from scene or templateRoot into object,
 * which hands descriptions with a "template" key to instance; both fill their node through the
 * same helpers, and children recurses into object. An instance starts as a copy of the template's
 * prototype and is then changed by its description, overrides last. Components are created and
 * filled here, but scene objects are not built yet. A node's name and parent must be set before
 * its other keys are read, because messages print the path made from them.
 */
#include "platform/scene/scene_parser.h"

#include <algorithm>

namespace tall::detail {

namespace {

// Deeper trees than this are refused rather than walked: a hand-written level never gets close.
constexpr int kMaxDepth = 100;

constexpr const char* kSchemaKey = "$schema";

// These lists serve the unknown-key message and, split by listed, its spelling suggestion. A new
// key needs a branch in the parser as well, and the ", " separator must stay exact because the
// split looks for it.
const char* kObjectKeys = "name, id, active, layer, tag, transform, components, children";
const char* kInstanceKeys = "template, name, id, active, layer, tag, transform, components, overrides, children";

// The names of a "a, b, c" list, for a did-you-mean.
std::vector<std::string> listed(std::string_view list) {
  // For "name, id" the first separator is at 4: "name" is stored and the view moves on to position
  // 6, "id". With no separator left, substr takes the remainder and the emptied view ends the
  // loop.
  std::vector<std::string> names;
  while (!list.empty()) {
    size_t comma = list.find(", ");
    names.emplace_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
  }
  return names;
}

// An empty vector gives "", so callers word that case themselves ("no fields", "no components").
std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// Pointers grow one step per level: child("", "objects") is "/objects", and index 2 below it gives
// "/objects/2".
std::string child(const std::string& pointer, std::string_view key) { return pointer + "/" + pointerToken(key); }
std::string child(const std::string& pointer, size_t index) { return pointer + "/" + std::to_string(index); }

// A fault goes to ctx_.error and reading carries on with the next key or entry, so one pass can
// list several faults. A node with refused values still joins the tree, so the context's errors
// have to be looked at before the plan is used.
class Parser {
 public:
  explicit Parser(LoadContext& ctx) : ctx_(ctx) {}

  void scene(const Json& doc, const std::string& defaultName) {
    ctx_.plan.name = defaultName;
    if (!doc.is_object()) {
      ctx_.error({}, "expected a scene: an object with \"name\" and \"objects\", found " + describeJson(doc));
      return;
    }
    // Set as soon as the key is seen, before its type is checked, so "objects": 5 gives the array
    // message alone and not the missing-key one as well.
    bool sawObjects = false;
    for (const auto& [key, value] : doc.items()) {
      Site site{child("", key), "", "", key};
      if (key == "name") {
        if (value.is_string()) {
          ctx_.plan.name = value.get<std::string>();
        } else {
          ctx_.error(site, "expected a string, found " + describeJson(value));
        }
      } else if (key == kSchemaKey) {
        schemaKey(value, site);
      } else if (key == "objects") {
        sawObjects = true;
        if (!value.is_array()) {
          ctx_.error(site, "expected an array of objects, found " + describeJson(value));
          continue;
        }
        for (size_t i = 0; i < value.size(); ++i) {
          // A refused object comes back as null and is left out while its siblings are still read.
          // The file's index is passed on, so the "[i]" label of a nameless object matches its
          // place in the file, not its place in roots.
          if (auto node = object(value[i], child(site.pointer, i), nullptr, i, 0)) {
            ctx_.plan.roots.push_back(std::move(node));
          }
        }
      } else {
        ctx_.error(site, "unknown key; a scene has name and objects (and $schema)" +
                             didYouMean(key, {"name", "objects", "$schema"}));
      }
    }
    if (!sawObjects) ctx_.error({"", "", "", "objects"}, "expected an array of objects, found nothing");
  }

  void templateRoot(const Json& doc) {
    // Must be set before object runs, since isFileRoot reads it to accept "$schema" at the empty
    // pointer.
    templateFile_ = true;
    if (auto node = object(doc, "", nullptr, 0, 0)) ctx_.plan.roots.push_back(std::move(node));
  }

 private:
  // The caller owns the returned node and has to attach it; null means the description was refused
  // and already reported. The parent is a plain back pointer, so the parent node must stay at its
  // address while its children are read.
  std::unique_ptr<ObjectPlan> object(const Json& desc, const std::string& ptr, ObjectPlan* parent, size_t index,
                                     int depth) {
    if (!desc.is_object()) {
      ctx_.error({ptr, parent ? planPath(*parent) : "", "", ""}, "expected an object, found " + describeJson(desc));
      return nullptr;
    }
    // Roots have depth 0, so depth 100 is still read and 101 is refused. The test comes before the
    // template branch so that instances count towards the limit too.
    if (depth > kMaxDepth) {
      ctx_.error({ptr, parent ? planPath(*parent) : "", "", ""},
                 "objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
      return nullptr;
    }
    // The key's presence decides, whatever its value: "template": 5 goes to instance and is
    // reported there as a bad asset path.
    if (desc.contains("template")) return instance(desc, ptr, parent, index, depth);

    auto node = std::make_unique<ObjectPlan>();
    node->parent = parent;
    // Looked up ahead of the loop, since messages about the other keys need the path whatever
    // order the keys come in. A nameless third entry is reported and still gets the label "[2]",
    // so its remaining faults can be located.
    auto name = desc.find("name");
    if (name != desc.end() && name->is_string()) {
      node->name = name->get<std::string>();
    } else {
      node->name = "[" + std::to_string(index) + "]";
      ctx_.error({name == desc.end() ? ptr : child(ptr, "name"), planPath(*node), "", "name"},
                 "expected a string, found " + (name == desc.end() ? std::string("nothing") : describeJson(*name)));
    }
    // The objectKey branch has no body because the call in the condition does the work; true means
    // the key was one of its own, even if the value was refused.
    for (const auto& [key, value] : desc.items()) {
      const std::string at = child(ptr, key);
      if (key == "name") continue;
      if (key == kSchemaKey && isFileRoot(ptr)) {
        schemaKey(value, {at, planPath(*node), "", key});
      } else if (key == "id") {
        id(value, at, *node);
      } else if (objectKey(key, value, at, *node)) {
      } else if (key == "components") {
        components(value, at, *node);
      } else if (key == "children") {
        children(value, at, *node, depth);
      } else {
        ctx_.error({at, planPath(*node), "", key},
                   std::string("unknown key; an object has ") + kObjectKeys + didYouMean(key, listed(kObjectKeys)));
      }
    }
    return node;
  }

  // Keys left out of the description keep the template's values. Components and children given
  // here are added after the copied ones; changing a copied one takes an override.
  std::unique_ptr<ObjectPlan> instance(const Json& desc, const std::string& ptr, ObjectPlan* parent, size_t index,
                                       int depth) {
    const Json& ref = desc["template"];
    // Messages need a path before a node exists, so it is put together from the parent's path and
    // the name or index: a nameless entry 2 under Level is "Level/[2]".
    std::string where = (parent ? planPath(*parent) + "/" : "") + "[" + std::to_string(index) + "]";
    if (auto name = desc.find("name"); name != desc.end() && name->is_string()) {
      where = (parent ? planPath(*parent) + "/" : "") + name->get<std::string>();
    }
    Site site{child(ptr, "template"), where, "", "template"};
    if (!ref.is_string()) {
      ctx_.error(site, "expected a template asset path, found " + describeJson(ref));
      return nullptr;
    }
    const std::string assetPath = ref.get<std::string>();
    TemplateLibrary::Lookup found = ctx_.templates.acquire(assetPath);
    // The switch is left by break in one case, a ready slot that still holds its prototype; the
    // other cases report and return null. Loading means the template is still being read, so using
    // it here would make it contain itself.
    switch (found.status) {
      case TemplateLibrary::Status::Ready:
        if (found.slot->root) break;
        ctx_.error(site, "expected a template asset path, found " + inQuotes(assetPath) + " (its prototype is gone)");
        return nullptr;
      case TemplateLibrary::Status::Loading:
        ctx_.error(site, "template cycle: " + found.reason);
        return nullptr;
      case TemplateLibrary::Status::Missing:
        ctx_.error(site, "expected a template asset path, found " + inQuotes(assetPath) + " (" + found.reason + ")");
        return nullptr;
      case TemplateLibrary::Status::Failed:
        ctx_.error(site, "expected a template that loads, found " + inQuotes(assetPath) + " (its errors are listed with it)");
        // The insert succeeds once per asset path in this context, so five instances of one broken
        // template give five messages at their own sites but one copy of the template's errors.
        if (ctx_.reportedTemplates.insert(assetPath).second) ctx_.addErrors(*found.errors);
        return nullptr;
    }
    // The record pairs the prototype's objects and components with their planned copies, which
    // buildPlan needs to redirect references. It is filled at once, before nested instances among
    // the children append records of their own.
    ctx_.plan.copies.emplace_back();
    auto node = planFromPrototype(*found.slot->root.get(), ctx_.plan.copies.back());
    // planFromPrototype leaves the top node's parent null; without this link, paths would start at
    // the instance itself.
    node->parent = parent;
    // Unlike a plain object, an instance may omit its name and then keeps the prototype's. The
    // name is applied before path is taken below, so messages show the new one.
    if (auto name = desc.find("name"); name != desc.end()) {
      if (name->is_string()) {
        node->name = name->get<std::string>();
      } else {
        ctx_.error({child(ptr, "name"), where, "", "name"}, "expected a string, found " + describeJson(*name));
      }
    }
    const std::string path = planPath(*node);
    for (const auto& [key, value] : desc.items()) {
      const std::string at = child(ptr, key);
      if (key == "template" || key == "name") continue;
      if (key == kSchemaKey && isFileRoot(ptr)) {
        schemaKey(value, {at, path, "", key});
      } else if (key == "id") {
        id(value, at, *node);
      } else if (objectKey(key, value, at, *node)) {
      } else if (key == "components") {
        components(value, at, *node);
      } else if (key == "children") {
        children(value, at, *node, depth);
      } else if (key != "overrides") {
        ctx_.error({at, path, "", key},
                   std::string("unknown key; a template instance has ") + kInstanceKeys + didYouMean(key, listed(kInstanceKeys)));
      }
    }
    // After the extra children, which overrides may reach too.
    if (auto overrides = desc.find("overrides"); overrides != desc.end()) {
      // The local iterator hides the method of the same name, hence this->.
      this->overrides(*overrides, child(ptr, "overrides"), *node);
    }
    return node;
  }

  // A template file's root object is the file itself, so it may name the file's schema.
  bool isFileRoot(const std::string& ptr) const { return templateFile_ && ptr.empty(); }

  // "$schema" points an editor at the files' JSON Schema; the loader only checks that it is a string.
  void schemaKey(const Json& value, const Site& site) {
    if (!value.is_string()) ctx_.error(site, "expected a string (the path of the files' JSON Schema), found " + describeJson(value));
  }

  void id(const Json& value, const std::string& at, ObjectPlan& node) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
      ctx_.error({at, planPath(node), "", "id"}, "expected a non-empty string, found " + describeJson(value));
      return;
    }
    // emplace does not replace an entry, so the first object keeps the id and the iterator yields
    // its owner for the message. The map holds the node's address, which stays the same when its
    // unique_ptr moves into a list. Copying a prototype adds no ids, so the copy itself cannot
    // clash here.
    auto [it, added] = ctx_.ids.emplace(value.get<std::string>(), &node);
    if (!added) ctx_.error({at, planPath(node), "", "id"}, "the id " + inQuotes(it->first) + " is already used by " + planPath(*it->second));
  }

  // The keys an object description and an object-level override share: active, layer, tag, transform.
  bool objectKey(const std::string& key, const Json& value, const std::string& at, ObjectPlan& node) {
    // The path is only worked out for a message: most keys are fine.
    auto site = [&] { return Site{at, planPath(node), "", key}; };
    // A refused value leaves the node's field as it was, which for an instance is the template's
    // value. The method still returns true then: false is kept for keys it does not know, which
    // the callers report.
    if (key == "active") {
      if (value.is_boolean()) {
        node.active = value.get<bool>();
      } else {
        ctx_.error(site(), "expected true or false, found " + describeJson(value));
      }
    } else if (key == "layer") {
      // A non-string takes the same -1 route as a negative answer from layerOf, so both end in the
      // message listing the layer names.
      int layer = value.is_string() ? ctx_.layers.layerOf(value.get_ref<const std::string&>()) : -1;
      if (layer >= 0) {
        node.layer = layer;
      } else {
        ctx_.error(site(), "expected a layer name (" + layerNames() + "), found " + describeJson(value));
      }
    } else if (key == "tag") {
      if (value.is_string()) {
        node.tag = value.get<std::string>();
      } else {
        ctx_.error(site(), "expected a string, found " + describeJson(value));
      }
    } else if (key == "transform") {
      transform(value, site(), node);
    } else {
      return false;
    }
    return true;
  }

  std::string layerNames() const {
    std::string s;
    for (int i = 0; i < kLayerCount; ++i) {
      const std::string& n = ctx_.layers.nameOf(i);
      if (!n.empty()) s += (s.empty() ? "" : ", ") + n;
    }
    return s;
  }

  // Only the keys given change, so an instance keeps the rest of its template's transform.
  void transform(const Json& value, const Site& site, ObjectPlan& node) {
    if (!value.is_object()) {
      ctx_.error(site, "expected an object with position, rotation and scale, found " + describeJson(value));
      return;
    }
    for (const auto& [key, v] : value.items()) {
      Site at{child(site.pointer, key), site.objectPath, "", "transform." + key};
      FieldReader r(ctx_, at);
      if (key == "position") {
        readValue(v, node.position, r);
      } else if (key == "rotation") {
        // The file gives Euler degrees but the node stores a rotation, so the value is read into a
        // temporary. An unchanged error count means it was accepted; otherwise the node keeps the
        // rotation it had.
        Vector3 euler = rotationToEuler(node.rotation);
        size_t before = ctx_.errors.size();
        readValue(v, euler, r);
        if (ctx_.errors.size() == before) node.rotation = eulerToRotation(euler);
      } else if (key == "scale") {
        // "scale": 2 becomes Vector3(2), one factor for the three axes, stored once the read has
        // added no error. An array is read straight into the node's scale.
        if (v.is_number()) {
          float uniform = 1.0f;
          size_t before = ctx_.errors.size();
          readValue(v, uniform, r);
          if (ctx_.errors.size() == before) node.scale = Vector3(uniform);
        } else if (v.is_array()) {
          readValue(v, node.scale, r);
        } else {
          ctx_.error(at, "expected an array of 3 numbers or one number, found " + describeJson(v));
        }
      } else {
        ctx_.error(at, "unknown key; a transform has position, rotation (Euler degrees) and scale" +
                           didYouMean(key, {"position", "rotation", "scale"}));
      }
    }
  }

  void children(const Json& value, const std::string& at, ObjectPlan& node, int depth) {
    if (!value.is_array()) {
      ctx_.error({at, planPath(node), "", "children"}, "expected an array of objects, found " + describeJson(value));
      return;
    }
    // For an instance the list already holds the template's children, and these follow them. Nodes
    // live on the heap, so &node stays valid as a parent when its owner moves.
    for (size_t i = 0; i < value.size(); ++i) {
      if (auto c = object(value[i], child(at, i), &node, i, depth + 1)) {
        node.children.push_back(std::move(c));
      }
    }
  }

  void components(const Json& value, const std::string& at, ObjectPlan& node) {
    const std::string path = planPath(node);
    if (!value.is_array()) {
      ctx_.error({at, path, "", "components"}, "expected an array of components, found " + describeJson(value));
      return;
    }
    for (size_t i = 0; i < value.size(); ++i) {
      const Json& desc = value[i];
      const std::string ptr = child(at, i);
      const std::string label = "components[" + std::to_string(i) + "]";
      if (!desc.is_object()) {
        ctx_.error({ptr, path, "", label}, "expected a component: an object with \"type\", found " + describeJson(desc));
        continue;
      }
      auto type = desc.find("type");
      if (type == desc.end() || !type->is_string()) {
        ctx_.error({type == desc.end() ? ptr : child(ptr, "type"), path, "", label + ".type"},
                   "expected a component type name, found " +
                       (type == desc.end() ? std::string("nothing") : describeJson(*type)));
        continue;
      }
      const std::string& typeName = type->get_ref<const std::string&>();
      const ComponentType* t = ctx_.registry.find(typeName);
      // Without a known type the fields cannot be checked, so the entry is skipped and faults in
      // its other keys show up once the name is right.
      if (!t) {
        ctx_.error({child(ptr, "type"), path, "", label + ".type"},
                   "unknown component type " + inQuotes(typeName) + didYouMean(typeName, ctx_.registry.typeNames()));
        continue;
      }
      std::unique_ptr<Component> c = t->create();
      // The field readers are given the component's address; moving the unique_ptr into the node
      // afterwards does not change it.
      fields(*c, *t, desc, ptr, node, true);
      node.components.push_back(std::move(c));
    }
  }

  // A component's own keys: its declared fields plus "enabled" (and "type" in a component desc).
  void fields(Component& c, const ComponentType& type, const Json& desc, const std::string& ptr, ObjectPlan& node,
              bool isSpec) {
    const std::string path = planPath(node);
    for (const auto& [key, value] : desc.items()) {
      Site site{child(ptr, key), path, type.name(), key};
      // In an override's fields "type" is not exempt and is looked up as a field like other keys.
      if (isSpec && key == "type") continue;
      if (key == "enabled") {
        if (value.is_boolean()) {
          c.setEnabled(value.get<bool>());
        } else {
          ctx_.error(site, "expected true or false, found " + describeJson(value));
        }
        continue;
      }
      const FieldDecl* decl = type.field(key);
      if (!decl) {
        std::vector<std::string> names = type.fieldNames();
        ctx_.error(site, "unknown field; " + type.name() + " has " + (names.empty() ? "no fields" : joined(names)) +
                             didYouMean(key, names));
        continue;
      }
      // Null for a required field stops here, while for an optional one it goes on to the field's
      // own read. The key is present, so the missing-field loop below adds no second message.
      if (decl->isRequired() && value.is_null()) {
        ctx_.error(site, "expected " + decl->access().expected() + ", found null (the field is required)");
        continue;
      }
      FieldReader reader(ctx_, site, &c, decl);
      // In an override the component already exists and may hold a value from the template or an
      // earlier override, so the reader is told before it reads.
      if (!isSpec) reader.replaceEarlierValue();
      decl->access().read(c, value, reader);
    }
    // An override names just the fields it changes, so absent required fields are a fault in a
    // full component description alone.
    if (!isSpec) return;
    for (const auto& decl : type.fields()) {
      if (decl->isRequired() && !desc.contains(decl->name())) {
        ctx_.error({ptr, path, type.name(), decl->name()},
                   "expected " + decl->access().expected() + " (the field is required), found nothing");
      }
    }
  }

  void overrides(const Json& value, const std::string& at, ObjectPlan& root) {
    const std::string rootPath = planPath(root);
    if (!value.is_array()) {
      ctx_.error({at, rootPath, "", "overrides"}, "expected an array of overrides, found " + describeJson(value));
      return;
    }
    // Entries apply in file order, so for a plain value set twice the later one stands. Paths are
    // matched against current names: once an entry has renamed Door to Gate, the entries after it
    // must say Gate.
    for (size_t i = 0; i < value.size(); ++i) {
      const Json& entry = value[i];
      const std::string ptr = child(at, i);
      const std::string label = "overrides[" + std::to_string(i) + "]";
      if (!entry.is_object()) {
        ctx_.error({ptr, rootPath, "", label}, "expected an override: an object with path, component and fields, found " +
                                                   describeJson(entry));
        continue;
      }
      // Unknown keys in the entry are all reported, then the entry is skipped. Otherwise a
      // misspelt "component" would look absent, and the fields would be checked as object keys
      // with misleading messages.
      bool keysOk = true;
      for (const auto& [key, v] : entry.items()) {
        if (key != "path" && key != "component" && key != "fields") {
          ctx_.error({child(ptr, key), rootPath, "", label + "." + key}, "unknown key; an override has path, component and fields");
          keysOk = false;
        }
      }
      if (!keysOk) continue;
      // No path means the instance's root, as does "", for which findBelow returns its starting
      // node.
      ObjectPlan* target = &root;
      if (auto path = entry.find("path"); path != entry.end()) {
        Site site{child(ptr, "path"), rootPath, "", label + ".path"};
        if (!path->is_string()) {
          ctx_.error(site, "expected a path below the instance (\"\" for its root), found " + describeJson(*path));
          continue;
        }
        std::string whyNot;
        target = findBelow(root, path->get_ref<const std::string&>(), whyNot);
        if (!target) {
          ctx_.error(site, "expected a path below the instance, found " + describeJson(*path) + " (" + whyNot + ")");
          continue;
        }
      }
      auto fieldsIt = entry.find("fields");
      if (fieldsIt == entry.end() || !fieldsIt->is_object()) {
        ctx_.error({fieldsIt == entry.end() ? ptr : child(ptr, "fields"), planPath(*target), "", label + ".fields"},
                   "expected an object of fields, found " +
                       (fieldsIt == entry.end() ? std::string("nothing") : describeJson(*fieldsIt)));
        continue;
      }
      const std::string fieldsPtr = child(ptr, "fields");
      auto component = entry.find("component");
      if (component == entry.end()) {
        objectOverride(*fieldsIt, fieldsPtr, *target);
      } else {
        // Gets the entry's pointer rather than fieldsPtr, because its messages may point at
        // "component" as well as "fields".
        componentOverride(*component, *fieldsIt, ptr, *target, label);
      }
    }
  }

  // The name is handled here because objectKey does not take it. Other keys, such as "id" or
  // "children", fall through to the error, so an override cannot set them.
  void objectOverride(const Json& fields, const std::string& ptr, ObjectPlan& target) {
    for (const auto& [key, value] : fields.items()) {
      const std::string at = child(ptr, key);
      if (key == "name") {
        if (value.is_string()) {
          target.name = value.get<std::string>();
        } else {
          ctx_.error({at, planPath(target), "", key}, "expected a string, found " + describeJson(value));
        }
      } else if (!objectKey(key, value, at, target)) {
        ctx_.error({at, planPath(target), "", key},
                   "unknown key; an object override sets name, active, layer, tag or transform (name a component to "
                   "set its fields)");
      }
    }
  }

  void componentOverride(const Json& component, const Json& fields, const std::string& ptr, ObjectPlan& target,
                         const std::string& label) {
    const std::string path = planPath(target);
    Site site{child(ptr, "component"), path, "", label + ".component"};
    if (!component.is_string()) {
      ctx_.error(site, "expected a component type name, found " + describeJson(component));
      return;
    }
    const std::string& typeName = component.get_ref<const std::string&>();
    // The first component of that type is the one changed. Copied components precede those the
    // instance adds, so with two of a type the template's is reached and the added one is not.
    for (auto& c : target.components) {
      if (typeName != c->typeName()) continue;
      const ComponentType* type = findComponentType(*c);
      // The parameter fields hides the method, hence this->. The false marks an override: no
      // required-field check, and earlier values are replaced.
      if (type) this->fields(*c, *type, fields, child(ptr, "fields"), target, false);
      return;
    }
    std::vector<std::string> present;
    for (auto& c : target.components) present.push_back(c->typeName());
    ctx_.error(site, "expected a component of the object, found " + inQuotes(typeName) + " (" + path + " has " +
                         (present.empty() ? std::string("no components") : joined(present)) + ")");
  }

  LoadContext& ctx_;
  bool templateFile_ = false;
};

}  // namespace

// The Parser is a temporary; the plan, ids and errors it produces stay in ctx, which the caller
// owns.
void parseSceneDocument(const Json& doc, LoadContext& ctx, const std::string& defaultName) {
  Parser(ctx).scene(doc, defaultName);
}

void parseTemplateDocument(const Json& doc, LoadContext& ctx) { Parser(ctx).templateRoot(doc); }

}  // namespace tall::detail
