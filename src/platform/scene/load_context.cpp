/*
 * Collects the errors and pending references of one file while its fields are read. A FieldReader
 * starts at a field's site, adds a step for each nested element or key, and joins them when it
 * reports a fault or queues a reference. Object and component references wait in the context's
 * list, while templates are acquired immediately from the library.
 */
#include "platform/scene/load_context.h"

#include <algorithm>

namespace tall {

namespace detail {

void LoadContext::error(const Site& site, std::string message) {
  if (full) return;
  // At the limit one closing entry is added and `full` is set, so the list ends at kMaxSceneErrors
  // + 1 entries and later errors are dropped.
  if (errors.size() >= kMaxSceneErrors) {
    full = true;
    SceneError e;
    e.file = file;
    e.message = "more errors follow; fix these first";
    errors.push_back(std::move(e));
    return;
  }
  SceneError e;
  e.file = file;
  e.objectPath = site.objectPath;
  e.component = site.component;
  e.field = site.field;
  e.message = std::move(message);
  e.pointer = site.pointer;
  errors.push_back(std::move(e));
}

void LoadContext::addErrors(const std::vector<SceneError>& more) {
  for (const SceneError& e : more) {
    if (full) return;
    if (errors.size() >= kMaxSceneErrors) {
      // The list is already at its limit here, so this call adds the closing entry and ignores the
      // empty message.
      error(Site{}, "");
      return;
    }
    errors.push_back(e);
  }
}

}  // namespace detail

FieldReader::FieldReader(detail::LoadContext& ctx, detail::Site site, Component* owner, const FieldDecl* decl)
    : ctx_(ctx), site_(std::move(site)), owner_(owner), decl_(decl) {}

// Matches on component and field, not on the place inside the value, so for an array field the
// requests of all its elements go together.
void FieldReader::replaceEarlierValue() {
  auto& refs = ctx_.refs;
  refs.erase(std::remove_if(refs.begin(), refs.end(),
                            [&](const detail::PendingRef& r) { return r.owner == owner_ && r.decl == decl_; }),
             refs.end());
}

// Steps 3 and runSpeed add "/3/runSpeed" to the pointer and "[3].runSpeed" to the field name.
detail::Site FieldReader::site() const {
  detail::Site s = site_;
  for (const Step& step : steps_) {
    s.pointer += step.pointer;
    s.field += step.field;
  }
  return s;
}

void FieldReader::fail(const std::string& expected, const Json& found, const std::string& note) {
  std::string message = "expected " + expected + ", found " + describeJson(found);
  if (!note.empty()) message += " (" + note + ")";
  ctx_.error(site(), std::move(message));
}

void FieldReader::enter(size_t index) {
  // Appended piece by piece: GCC 12 at -O3 takes `"[" + to_string(i) + "]"` for an overlapping
  // copy and warns (-Wrestrict), which stops a Release build.
  const std::string i = std::to_string(index);
  Step step;
  step.pointer.append("/").append(i);
  step.field.append("[").append(i).append("]");
  steps_.push_back(std::move(step));
}

void FieldReader::enterKey(const std::string& key) {
  Step step;
  step.pointer.append("/").append(key);
  step.field.append(".").append(key);
  steps_.push_back(std::move(step));
}

void FieldReader::leave() {
  if (!steps_.empty()) steps_.pop_back();
}

void FieldReader::requestObject(const std::string& path, std::function<void(SceneObject*)> set) {
  detail::PendingRef r;
  // The full place is stored now, because the steps will have been left by the time the reference
  // is resolved.
  r.site = site();
  r.owner = owner_;
  r.decl = decl_;
  r.path = path;
  r.setObject = std::move(set);
  ctx_.refs.push_back(std::move(r));
}

void FieldReader::requestComponent(const std::string& path, detail::ComponentMatch match, const char* typeLabel,
                                   std::function<void(Component*)> set) {
  detail::PendingRef r;
  r.site = site();
  r.owner = owner_;
  r.decl = decl_;
  r.path = path;
  r.match = match;
  r.typeLabel = typeLabel;
  r.setComponent = std::move(set);
  ctx_.refs.push_back(std::move(r));
}

TemplateRef FieldReader::requestTemplate(const Json& value) {
  const std::string& path = value.get_ref<const std::string&>();
  TemplateLibrary::Lookup found = ctx_.templates.acquire(path);
  switch (found.status) {
    case TemplateLibrary::Status::Ready:
    // A template still loading is accepted as well: the shared slot gets its root later, and until
    // then get() returns null.
    case TemplateLibrary::Status::Loading:
      return TemplateRef(found.slot);
    case TemplateLibrary::Status::Missing:
      fail("a template asset path", value, found.reason);
      break;
    case TemplateLibrary::Status::Failed:
      fail("a template that loads", value, "its errors are listed with it");
      // insert reports whether the path is new, so a failed template used by many fields has its
      // own errors listed once, while each field still gets its own message.
      if (ctx_.reportedTemplates.insert(path).second) ctx_.addErrors(*found.errors);
      break;
  }
  return TemplateRef();
}

}  // namespace tall
