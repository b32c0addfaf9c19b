/*
 * Reads template files on demand and caches the outcome per asset path, failures included, until
 * clear(). Everything goes through acquire, which creates the entry and has load parse the file,
 * resolve its references and build the prototype. Parsing is handed this library, so it can come
 * back into acquire for nested templates; the Loading status and the loading_ stack turn a cycle
 * into a result instead of endless recursion.
 */
#include "platform/scene/template_library.h"

#include "platform/json/json.h"
#include "platform/scene/load_context.h"
#include "platform/scene/scene_parser.h"

#include <algorithm>

namespace tall {

TemplateLibrary::TemplateLibrary(std::string assetsRoot, const ComponentRegistry& registry, const LayerTable& layers)
    : assetsRoot_(std::move(assetsRoot)), registry_(&registry), layers_(&layers) {}

TemplateLibrary::~TemplateLibrary() = default;

std::string TemplateLibrary::filePath(const std::string& assetPath) const {
  if (assetsRoot_.empty()) return assetPath;
  return assetsRoot_.back() == '/' ? assetsRoot_ + assetPath : assetsRoot_ + "/" + assetPath;
}

TemplateLibrary::Lookup TemplateLibrary::acquire(const std::string& assetPath) {
  auto it = entries_.find(assetPath);
  if (it == entries_.end()) {
    auto entry = std::make_unique<Entry>();
    entry->slot = std::make_shared<TemplateSlot>();
    entry->slot->assetPath = assetPath;
    Entry& e = *entry;
    // Registered before loading, so a nested request for the same path finds it as Loading. The
    // Entry lives behind a unique_ptr, so `e` stays valid while nested loads add entries.
    entries_.emplace(assetPath, std::move(entry));
    load(assetPath, e);
    return {e.status, e.slot, &e.errors, e.reason};
  }
  Entry& e = *it->second;
  if (e.status == Status::Loading) {
    // The chain from the first template of the cycle back to it.
    auto first = std::find(loading_.begin(), loading_.end(), assetPath);
    std::string chain;
    // With a, b, c being loaded and b requested again, the chain reads "b -> c -> b".
    for (auto p = first; p != loading_.end(); ++p) chain += *p + " -> ";
    return {Status::Loading, e.slot, &e.errors, chain + assetPath};
  }
  return {e.status, e.slot, &e.errors, e.reason};
}

void TemplateLibrary::load(const std::string& assetPath, Entry& entry) {
  const std::string file = filePath(assetPath);
  JsonDocument doc{file, {}, {}};
  std::string reason;
  if (!readAssetText(file, doc.text, reason)) {
    entry.status = Status::Missing;
    entry.reason = reason + ": " + file;
    return;
  }
  SceneError syntax;
  if (!parseJsonDocument(doc, syntax)) {
    entry.status = Status::Failed;
    entry.errors.push_back(syntax);
    return;
  }
  // The path must stay on the stack for both parsing and resolving, as acquire searches it to
  // describe a cycle.
  loading_.push_back(assetPath);
  detail::LoadContext ctx(file, *registry_, *this, *layers_, true);
  detail::parseTemplateDocument(doc.root, ctx);
  detail::resolveReferences(ctx);
  loading_.pop_back();
  // Guarantees that roots.front() below has an element.
  if (!ctx.failed() && ctx.plan.roots.empty()) ctx.error({}, "expected one object, the template's root");
  if (ctx.failed()) {
    locateErrors(doc.text, ctx.errors);
    entry.status = Status::Failed;
    entry.errors = std::move(ctx.errors);
    return;
  }
  std::vector<SceneObject*> roots = detail::buildPlan(ctx.plan, prototypes_);
  // Fills the slot that was shared out earlier, so references taken during the load now see the
  // prototype.
  entry.slot->root = Handle<SceneObject>(roots.front());
  entry.status = Status::Ready;
}

const SceneObject* TemplateLibrary::get(const std::string& assetPath, std::vector<SceneError>* errors) {
  Lookup found = acquire(assetPath);
  if (found.status == Status::Ready) return found.slot->root.get();
  if (errors) {
    if (found.status == Status::Failed) {
      errors->insert(errors->end(), found.errors->begin(), found.errors->end());
    } else {
      SceneError e;
      e.file = filePath(assetPath);
      e.message = found.status == Status::Missing ? found.reason : "template cycle: " + found.reason;
      errors->push_back(std::move(e));
    }
  }
  return nullptr;
}

TemplateRef TemplateLibrary::ref(const std::string& assetPath, std::vector<SceneError>* errors) {
  if (!get(assetPath, errors)) return TemplateRef();
  // get has just succeeded, so the entry exists.
  return TemplateRef(entries_.at(assetPath)->slot);
}

void TemplateLibrary::clear() {
  // Slots are shared with TemplateRefs; emptying them makes stale references read as empty.
  for (auto& [path, entry] : entries_) entry->slot->root.reset();
  // Error pointers from earlier Lookups end with their entries; slots held elsewhere live on,
  // empty.
  entries_.clear();
  prototypes_.clear();
}

}  // namespace tall
