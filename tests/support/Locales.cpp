/*
 * Answers whether a set of named locales works in this process, building them when it does not. A
 * name is tried by constructing the locale; if one fails, localedef compiles the set into a
 * per-user cache under the temp folder. LOCPATH is then pointed at that cache and the same trial
 * decides the result, so success always means the names really loaded.
 */
#include "Locales.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <locale>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace {

// The std::locale constructor throws for a name the system cannot load, so the exception is the
// answer "no".
bool Usable(const std::string& name) {
    try {
        std::locale{name};
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool AllUsable(const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (!Usable(n)) return false;
    return true;
}

}  // namespace

std::string UseLocales(const std::vector<std::string>& names) {
    if (AllUsable(names)) return "";
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path cache =
        fs::path(tmp && *tmp ? tmp : "/tmp") / ("chirppuppet-locales-" + std::to_string(getuid()));
    std::error_code ec;
    fs::create_directories(cache, ec);
    for (const std::string& name : names) {
        if (fs::exists(cache / name / "LC_CTYPE")) continue;
        // "en_US.UTF-8" has its dot at 5, so localedef gets "en_US" as its source name.
        const auto dot = name.find('.');
        if (dot == std::string::npos) return name + ": only UTF-8 locales are generated";
        // Generated beside the cache, then moved in whole: test programs run in parallel.
        const fs::path part = cache / (name + ".part-" + std::to_string(getpid()));
        const std::string command = "localedef -i '" + name.substr(0, dot) + "' -f UTF-8 '" +
                                    part.string() + "' >/dev/null 2>&1";
        const int rc = std::system(command.c_str());
        // The compiled file decides, not rc: localedef can exit non-zero for mere warnings.
        if (!fs::exists(part / "LC_CTYPE")) {
            fs::remove_all(part, ec);
            return name + " is not installed and localedef could not make it (exit " +
                   std::to_string(rc) +
                   "; the `locales` package has the sources; scripts/install-deps.sh as root "
                   "installs it)";
        }
        // Renaming onto a filled folder fails, so the slower program drops its copy and uses the
        // one in place.
        fs::rename(part, cache / name, ec);
        if (ec) fs::remove_all(part, ec);  // another program was first
    }
    setenv("LOCPATH", cache.c_str(), 1);  // glibc reads it at every locale lookup
    if (!AllUsable(names)) return "the generated locales in " + cache.string() + " do not load";
    return "";
}

}  // namespace testsupport
