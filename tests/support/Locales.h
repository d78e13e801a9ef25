#pragma once
// Locales for tests of culture-dependent behaviour. The test machines may have only the C and
// POSIX locales; scripts/install-deps.sh generates the ones the tests use when it runs as root.
#include <string>
#include <vector>

namespace testsupport {

// Makes the named UTF-8 locales ("en_US.UTF-8") usable in this process: when the system lacks
// one, all of them are generated with localedef (from the sources of the `locales` package) into
// a cache folder of this user, which LOCPATH then names for the rest of the process. Returns an
// empty text when they can be used, else the reason, for GTEST_SKIP.
std::string UseLocales(const std::vector<std::string>& names);

}  // namespace testsupport
