#pragma once
// Type name -> factory and field reader, for every component a scene or template may name.
//
// Register a component class once, in its .cpp (at namespace scope, inside its namespace):
//
//   ENGINE_REGISTER_COMPONENT(Spinner);                            // "type": "Spinner"
//   ENGINE_REGISTER_COMPONENT_AS(Wendor::TemplatePool, "TemplatePool");
//
// The class needs a default constructor; its authored fields come from a static
// `Describe(engine::Fields<T>&)` (see FieldReader.h); without one it has no fields (or its base
// class's). Registration runs during static initialisation, so a registered class must live in
// an object file the program links: a class nothing else refers to is dropped from a static
// library unless the program links that library whole.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"

namespace engine {

class ComponentRegistry {
public:
    struct Type {
        std::string name;
        std::type_index cppType;
        std::function<std::unique_ptr<Component>()> create;
        // Reads the object of fields (without "type" and "enabled") into a component it made.
        std::function<void(Component&, const nlohmann::json&, FieldContext&)> read;
        std::function<std::vector<std::string>()> fieldNames;
        bool HasField(std::string_view field) const;
    };

    // Registers C under the name; false (with an error logged) when the name is taken by another
    // class. Registering the same class twice under one name is harmless.
    template <class C>
    static bool Register(std::string name) {
        static_assert(std::is_base_of_v<Component, C>, "only components can be registered");
        return Add(Type{
            name, typeid(C), [] { return std::unique_ptr<Component>(std::make_unique<C>()); },
            [](Component& c, const nlohmann::json& fields, FieldContext& ctx) {
                detail::ReadObject(static_cast<C&>(c), fields, ctx);
            },
            [] {
                std::vector<std::string> names;
                for (const auto& f : detail::TableOf<C>()) names.push_back(f.name);
                return names;
            }});
    }

    // The registered type, or null. Safe from any thread once static initialisation is over.
    static const Type* Find(std::string_view name);
    static std::vector<std::string> Names();

private:
    static bool Add(Type type);
};

}  // namespace engine

#define ENGINE_ASSETS_CONCAT2(a, b) a##b
#define ENGINE_ASSETS_CONCAT(a, b) ENGINE_ASSETS_CONCAT2(a, b)
#define ENGINE_REGISTER_COMPONENT_AS(Type, Name)                                          \
    [[maybe_unused]] static const bool ENGINE_ASSETS_CONCAT(engineComponentRegistered_, \
                                                            __LINE__) =                  \
        ::engine::ComponentRegistry::Register<Type>(Name)
#define ENGINE_REGISTER_COMPONENT(Type) ENGINE_REGISTER_COMPONENT_AS(Type, #Type)
