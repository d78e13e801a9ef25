#include "support/TestSupport.h"

#include <cstdlib>
#include <random>
#include <system_error>

namespace testsupport {

std::filesystem::path FixturesDir() {
    if (const char* env = std::getenv("CHIRP_FIXTURES_DIR"); env && *env) return env;
    return CHIRP_FIXTURES_DIR;
}

std::filesystem::path Fixture(const std::string& name) { return FixturesDir() / name; }

TempDir::TempDir() {
    std::random_device rd;
    std::mt19937_64 rng(rd());
    for (;;) {
        root = std::filesystem::temp_directory_path() /
               ("chirp-test-" + std::to_string(rng() % 1000000000ULL));
        std::error_code ec;
        if (std::filesystem::create_directory(root, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace testsupport
