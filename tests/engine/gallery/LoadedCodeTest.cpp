// Test programs load our code as one shared library. The components the app registers from its
// static initialisers must be in the registry the test code asks, and the registry, the app's
// components and their vtables must be one loaded copy: a static copy of a library beside the
// shared one would hold a second registry, and what one side registers the other would not find.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <typeindex>

#include "app/gallery/Spinner.h"
#include "engine/assets/ComponentRegistry.h"

namespace {

std::string ModuleOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return "";
    return info.dli_fname;
}

template <class F>
std::string ModuleOfFunction(F* function) {
    return ModuleOf(reinterpret_cast<const void*>(function));
}

void ThisProgram() {}

TEST(LoadedCode, AppComponentIsFoundInTheEnginesRegistry) {
    const engine::ComponentRegistry::Type* type = engine::ComponentRegistry::Find("Spinner");
    ASSERT_NE(type, nullptr) << "the app's registration is missing from the engine's registry";
    EXPECT_EQ(type->cppType, std::type_index(typeid(Spinner)));
    std::unique_ptr<engine::Component> made = type->create();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<Spinner*>(made.get()), nullptr)
        << "the registry made a " << typeid(*made).name() << ", not the Spinner this program knows";
}

TEST(LoadedCode, RegistryAndAppComponentsAreOneCopyOutsideTheProgram) {
    const std::string registry = ModuleOfFunction(&engine::ComponentRegistry::Find);
    const std::string app = ModuleOfFunction(&Spinner::Describe);
    std::unique_ptr<engine::Component> made = engine::ComponentRegistry::Find("Spinner")->create();
    const std::string vtable = ModuleOf(*reinterpret_cast<void* const*>(made.get()));
    ASSERT_FALSE(registry.empty());
    EXPECT_EQ(app, registry);
    EXPECT_EQ(vtable, registry);
    EXPECT_NE(registry, ModuleOfFunction(&ThisProgram))
        << "the test program carries its own copy of the engine";
}

}  // namespace
