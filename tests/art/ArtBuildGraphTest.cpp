// The art build under CMake's Makefile generator. That generator gives a custom command's rule to
// every target that lists its output, so two targets that share one may run the same command at
// once over the same files (a parallel build then fails on half-written sheets). Each shared rule
// must belong to targets ordered one after the other.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

TEST(ArtBuildGraph, TargetsSharingACommandAreOrderedUnderTheMakefileGenerator) {
    const fs::path source = fs::path(CHIRP_SOURCE_CONTENT_DIR).parent_path();
    testsupport::TempDir dir;
    const fs::path build = dir.path() / "b";
    fs::create_directories(build / ".cmake/api/v1/query");
    std::ofstream(build / ".cmake/api/v1/query/codemodel-v2").close();
    const std::string command = "cmake -S '" + source.string() + "' -B '" + build.string() +
                                "' -G 'Unix Makefiles' -DCHIRP_BUILD_BENCH=OFF -DCHIRP_BUILD_ART=ON"
                                " > '" +
                                (dir.path() / "configure.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "configure failed, see the log in " << command;

    const fs::path reply = build / ".cmake/api/v1/reply";
    fs::path index;
    for (const auto& e : fs::directory_iterator(reply))
        if (e.path().filename().string().rfind("codemodel-v2-", 0) == 0) index = e.path();
    ASSERT_FALSE(index.empty());
    const json model = ReadJson(index);

    std::map<std::string, std::string> names;                   // id -> name
    std::map<std::string, std::vector<std::string>> needs;      // id -> direct dependencies
    std::map<std::string, std::vector<std::string>> ruleUsers;  // custom command -> target ids
    for (const auto& t : model["configurations"][0]["targets"]) {
        const json target = ReadJson(reply / t["jsonFile"].get<std::string>());
        const std::string id = target["id"];
        names[id] = target["name"];
        for (const auto& d : target.value("dependencies", json::array()))
            needs[id].push_back(d["id"]);
        for (const auto& s : target.value("sources", json::array())) {
            const std::string path = s["path"];
            // A target's own rule is its alone; the others are custom commands it carries.
            if (path.size() > 5 && path.ends_with(".rule") &&
                path.find("/CMakeFiles/") == std::string::npos)
                ruleUsers[path].push_back(id);
        }
    }
    std::function<bool(const std::string&, const std::string&)> dependsOn =
        [&](const std::string& a, const std::string& b) {
            for (const auto& d : needs[a])
                if (d == b || dependsOn(d, b)) return true;
            return false;
        };

    size_t sheetRules = 0;
    for (const auto& [rule, users] : ruleUsers) {
        if (rule.find("/sprites/") != std::string::npos) ++sheetRules;
        for (size_t i = 0; i < users.size(); ++i)
            for (size_t j = i + 1; j < users.size(); ++j)
                EXPECT_TRUE(dependsOn(users[i], users[j]) || dependsOn(users[j], users[i]))
                    << names[users[i]] << " and " << names[users[j]]
                    << " may run the same command at once: " << rule;
    }
    EXPECT_GT(sheetRules, 0u) << "the art's sheets were not found in the build";
}

}  // namespace
