/*
 * Gives the pool tests a text asset that can be rewritten on disk and a component that writes each
 * pool notification into one shared list. A test loads scenes or templates naming these types,
 * then compares the list with the expected order. The list and the loader's debug switch outlive a
 * single test, so the fixture resets the first in SetUp and the second in TearDown.
 */
#pragma once
// A world with a content root in a temp folder, a text asset kind and components that record what
// the loader and the pool tell them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "framework/pool/IPoolItem.h"
#include "framework/pool/TemplateLoader.h"
#include "support/ContentTest.h"
#include "framework/pool/TemplatePool.h"
#include "support/TestSupport.h"

namespace pooltest {

using namespace engine;

struct Skin {
    std::string text;
    // The extension is left out of asset paths: the tests write skins/red.skin and refer to it as
    // skins/red.
    static Assets::Kind<Skin> AssetKind() {
        Assets::Kind<Skin> k;
        k.name = "skin";
        k.extensions = {".skin"};
        k.decode = [](const AssetSource& s) {
            std::ifstream in(s.file);
            std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return std::make_shared<const Skin>(Skin{t});
        };
        return k;
    }
};

// Being inline, this is one list for all source files that include the header.
inline std::vector<std::string> heard;  // "<node>.<hook>"

// Wears a skin asset; hears pool notifications.
class PoolProbe : public Component, public Wendor::IPoolItem {
public:
    AssetRef<Skin> skin;
    // The field name is the key that template files use, as in "skin": "skins/red".
    static void Describe(Fields<PoolProbe>& f) { f.Field("skin", &PoolProbe::skin); }
    void OnInstantiatePoolItem() override { heard.push_back(node()->name() + ".Instantiate"); }
    void OnRetrievePoolItem() override { heard.push_back(node()->name() + ".Retrieve"); }
    void OnRecyclePoolItem() override { heard.push_back(node()->name() + ".Recycle"); }
};

class PoolFixture : public testsupport::ContentTest {
protected:
    void SetUp() override {
        // Emptied before the base set-up, so whatever a scene load reports later stays in the
        // list.
        heard.clear();
        ContentTest::SetUp();
    }
    void TearDown() override {
        Wendor::TemplateLoader::debug = false;
        ContentTest::TearDown();
    }
};

}  // namespace pooltest
