// The component registry: each component class declares its fields once (name, type, default),
// and loading, validation, copying (instantiation) and debug dumps all work from that declaration.
#pragma once

#include "platform/core/component.h"
#include "platform/scene/field_codecs.h"
#include "platform/scene/field_types.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

// Inside a component class: names it for scene files, messages and dumps.
#define TALL_COMPONENT(Name)                    \
  static constexpr const char* kTypeName = #Name; \
  const char* typeName() const override { return kTypeName; }

namespace tall {

class FieldDecl {
 public:
  FieldDecl(std::string name, std::unique_ptr<detail::FieldAccess> access)
      : name_(std::move(name)), access_(std::move(access)) {}
  // A required field that a scene lacks (or sets to null) is a load error naming it.
  FieldDecl& required() {
    required_ = true;
    return *this;
  }
  const std::string& name() const { return name_; }
  bool isRequired() const { return required_; }
  const detail::FieldAccess& access() const { return *access_; }

 private:
  std::string name_;
  std::unique_ptr<detail::FieldAccess> access_;
  bool required_ = false;
};

class ComponentType;

template <class T>
class FieldList {
 public:
  explicit FieldList(ComponentType& type) : type_(&type) {}

  // bool, int, float, std::string, Vector2, Vector3, Vector4 (Color), ObjectRef, Handle<C>,
  // TemplateRef, and std::vector of any of those. Members of a base class are accepted too.
  template <class V, class B>
  FieldDecl& field(const char* name, V B::*member);
  // An enum, written by name in scene files (an integer that is one of the values works too).
  template <class E, class B>
  FieldDecl& field(const char* name, E B::*member, std::initializer_list<std::pair<const char*, E>> names);

 private:
  ComponentType* type_;
};

class ComponentType {
 public:
  template <class T>
  static ComponentType make();

  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<FieldDecl>>& fields() const { return fields_; }
  const FieldDecl* field(std::string_view name) const;
  std::vector<std::string> fieldNames() const;
  std::unique_ptr<Component> create() const { return create_(); }
  // A default-constructed instance: the class's own member initialisers are the defaults.
  const Component& defaults() const { return *defaults_; }
  // Copies every declared field and the enabled switch; `to` must not be attached yet.
  void copyFields(const Component& from, Component& to) const;
  // Points the references that `remap` knows at their copies.
  void remapRefs(Component& c, const RefRemap& remap) const;
  bool hasRefs() const { return hasRefs_; }
  std::type_index cppType() const { return cppType_; }

  // Used by FieldList while the class declares its fields.
  FieldDecl& addField(std::string name, std::unique_ptr<detail::FieldAccess> access);

 private:
  ComponentType(std::string name, std::type_index cppType, std::unique_ptr<Component> (*create)())
      : name_(std::move(name)), cppType_(cppType), create_(create) {}

  std::string name_;
  std::type_index cppType_;
  std::unique_ptr<Component> (*create_)();
  std::vector<std::unique_ptr<FieldDecl>> fields_;
  std::unique_ptr<Component> defaults_;
  bool hasRefs_ = false;
};

// The one description of T, built on first use and shared by every registry.
template <class T>
const ComponentType& componentTypeOf() {
  static const ComponentType type = ComponentType::make<T>();
  return type;
}

class ComponentRegistry {
 public:
  // T is default-constructible, has kTypeName (TALL_COMPONENT) and static declareFields(FieldList<T>&).
  template <class T>
  void add() {
    addType(componentTypeOf<T>());
  }
  const ComponentType* find(std::string_view typeName) const;
  // Sorted.
  std::vector<std::string> typeNames() const;

 private:
  void addType(const ComponentType& type);
  std::unordered_map<std::string, const ComponentType*> types_;
};

// The registered description of a component's class, whichever registry added it; null when none did.
const ComponentType* findComponentType(const Component& component);

template <class T>
ComponentType ComponentType::make() {
  static_assert(std::is_base_of_v<Component, T>, "a registered component derives from Component");
  static_assert(std::is_default_constructible_v<T>, "a registered component is default-constructible");
  ComponentType type(T::kTypeName, std::type_index(typeid(T)),
                     []() -> std::unique_ptr<Component> { return makeComponent<T>(); });
  FieldList<T> list(type);
  if constexpr (requires(FieldList<T>& l) { T::declareFields(l); }) T::declareFields(list);
  type.defaults_ = type.create();
  return type;
}

template <class T>
template <class V, class B>
FieldDecl& FieldList<T>::field(const char* name, V B::*member) {
  static_assert(std::is_base_of_v<B, T>, "the field is a member of the component or of a base class");
  static_assert(detail::IsFieldValue<V>::value,
                "field types: bool, int, float, std::string, Vector2, Vector3, Vector4/Color, ObjectRef, "
                "Handle<Component type>, TemplateRef, std::vector of those; enums take a name list");
  return type_->addField(name, std::make_unique<detail::MemberField<T, V>>(static_cast<V T::*>(member)));
}

template <class T>
template <class E, class B>
FieldDecl& FieldList<T>::field(const char* name, E B::*member,
                               std::initializer_list<std::pair<const char*, E>> names) {
  static_assert(std::is_base_of_v<B, T>, "the field is a member of the component or of a base class");
  static_assert(std::is_enum_v<E>, "a field with a name list is an enum");
  std::vector<std::pair<std::string, int64_t>> list;
  for (const auto& [n, v] : names) list.emplace_back(n, static_cast<int64_t>(v));
  return type_->addField(name, std::make_unique<detail::EnumField<T, E>>(static_cast<E T::*>(member), std::move(list)));
}

}  // namespace tall
