// Libraries opened on first use: the program's own copy wins, files are tried in order, and a
// missing library or function is a reason, never a half-usable handle.
#include "engine/audio/LoadedLibrary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using engine::LoadedLibrary;

namespace {

using Cosine = double (*)(double);

double Identity(double x) { return x; }

TEST(LoadedLibrary, OpensTheFirstFileThatLoads) {
    struct Case {
        const char* probe;
        std::vector<const char*> files;
        std::string error;  // a part of it; empty when the library opens
    };
    const Case cases[] = {
        {nullptr, {"libm.so.6"}, ""},
        {nullptr, {"/nonexistent/libm.so.6", "libm.so.6"}, ""},
        {"cos", {"/nonexistent/libm.so.6"}, ""},  // defined in the program: no file needed
        {"no_such_function_anywhere", {"libm.so.6"}, ""},
        {nullptr, {"/nonexistent/first.so", "/nonexistent/second.so"}, "/nonexistent/first.so"},
        {"no_such_function_anywhere", {"libno-such-library.so.7"}, "libno-such-library.so.7"},
        {nullptr, {}, "no library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.empty() ? "(no files)" : c.files.front());
        LoadedLibrary library(c.probe, c.files);
        Cosine cosine = nullptr;
        library.Bind(cosine, "cos");
        if (c.error.empty()) {
            ASSERT_TRUE(library.ok()) << library.error();
            ASSERT_NE(cosine, nullptr);
            EXPECT_EQ(cosine(0.0), 1.0);
        } else {
            EXPECT_FALSE(library.ok());
            EXPECT_NE(library.error().find(c.error), std::string::npos) << library.error();
            EXPECT_EQ(cosine, nullptr);
        }
    }
}

TEST(LoadedLibrary, AMissingFunctionIsNamedAndLeftNull) {
    LoadedLibrary library(nullptr, {"libm.so.6"});
    Cosine cosine = nullptr, missing = &Identity;
    library.Bind(cosine, "cos");
    library.Bind(missing, "no_such_function_anywhere");
    EXPECT_NE(cosine, nullptr);
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(library.ok());
    EXPECT_EQ(library.error(), "libm.so.6 has no no_such_function_anywhere");
}

}  // namespace
