/*
 * Checks a key-value store that remembers the kind of each value. A getter falls back to its
 * default only when the key is absent, while putting to a taken key or reading a value as another
 * kind throws BundleError. Each test fills its own Bundle, so no state carries over.
 */
#include <gtest/gtest.h>

#include "framework/subscenes/Bundle.h"

using Wendor::Bundle;
using Wendor::BundleError;

TEST(Bundle, TypedGettersReturnTheStoredValueOrTheDefault) {
    Bundle b;
    EXPECT_TRUE(b.IsEmpty());
    b.PutInt("i", -7).PutFloat("f", 0.5f).PutBool("b", true).PutString("s", "text");
    b.PutString("none", std::nullopt);
    EXPECT_EQ(b.GetInt("i"), -7);
    EXPECT_EQ(b.GetFloat("f", 9.0f), 0.5f);
    EXPECT_TRUE(b.GetBool("b"));
    EXPECT_EQ(b.GetString("s"), "text");
    EXPECT_EQ(b.GetString("none", "fallback"), std::nullopt) << "a stored none is a value";

    EXPECT_EQ(b.GetInt("missing"), 0);
    EXPECT_EQ(b.GetInt("missing", 5), 5);
    EXPECT_EQ(b.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_FALSE(b.GetBool("missing"));
    EXPECT_TRUE(b.GetBool("missing", true));
    EXPECT_EQ(b.GetString("missing"), std::nullopt);
    EXPECT_EQ(b.GetString("missing", "d"), "d");
    EXPECT_FALSE(b.ContainsKey("I")) << "keys are case-sensitive";
}

TEST(Bundle, DuplicateKeyIsAnErrorAndKeepsTheOldValue) {
    Bundle b;
    b.PutBool("RemoveFromStack", true);
    EXPECT_THROW(b.PutBool("RemoveFromStack", false), BundleError);
    // The key alone decides, whatever the kind of the new value. A refused put changes nothing, so
    // a key can be used again only after Remove or Clear.
    EXPECT_THROW(b.PutInt("RemoveFromStack", 1), BundleError);
    EXPECT_TRUE(b.GetBool("RemoveFromStack"));
    EXPECT_TRUE(b.Remove("RemoveFromStack"));
    EXPECT_FALSE(b.Remove("RemoveFromStack"));
    EXPECT_NO_THROW(b.PutBool("RemoveFromStack", false));
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
}

TEST(Bundle, ReadingAnotherKindIsAnError) {
    Bundle b;
    b.PutInt("i", 1).PutFloat("f", 1.0f).PutBool("b", true).PutString("s", "1");
    // A default does not soften a mismatch, and numbers are not converted: the int 1 cannot be
    // read as a float.
    EXPECT_THROW(b.GetFloat("i", 0.0f), BundleError);
    EXPECT_THROW(b.GetInt("f"), BundleError);
    EXPECT_THROW(b.GetString("b"), BundleError);
    EXPECT_THROW(b.GetBool("s"), BundleError);
}
