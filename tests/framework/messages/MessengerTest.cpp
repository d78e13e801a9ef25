/*
 * Registers listeners under event names, broadcasts to them and checks the calls and the exact
 * error texts. All Messenger instantiations share one event table, so an event added with one
 * parameter list can meet a broadcast or removal with another, and that mismatch is what many of
 * the tests provoke. A listener can be removed by the handle that adding it returned, or by its
 * object and method.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/messages/Messenger.h"

using namespace Wendor;

namespace {

class MessengerTest : public ::testing::Test {
public:
    // The table outlives a test, and many listeners capture locals by reference. Clearing it on
    // both sides keeps a later broadcast from calling into variables that are gone.
    void SetUp() override { MessengerInternal::eventTable.clear(); }
    void TearDown() override { MessengerInternal::eventTable.clear(); }
};

// Catches only the expected exception type; another type escapes and fails the test. A call that
// does not throw yields a marker text that none of the expected messages equals.
template <class E, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<no error>";
}

// Hit returns nothing and Check returns bool, so with the same int parameter they still have
// different signatures.
struct Counter {
    int hits = 0;
    void Hit(int n) { hits += n; }
    bool Check(int n) { return n > 0; }
};

}  // namespace

TEST_F(MessengerTest, ListenersOfEachArityAreCalledInOrder) {
    std::vector<std::string> log;
    Messenger<>::AddListener("none", [&] { log.push_back("0"); });
    Messenger<int>::AddListener("one", [&](int a) { log.push_back("1:" + std::to_string(a)); });
    Messenger<int>::AddListener("one", [&](int a) { log.push_back("1b:" + std::to_string(a)); });
    Messenger<int, std::string>::AddListener("two", [&](int a, std::string b) {
        log.push_back("2:" + std::to_string(a) + b);
    });
    Messenger<int, int, int>::AddListener("three", [&](int a, int b, int c) {
        log.push_back("3:" + std::to_string(a + b + c));
    });
    Messenger<>::Broadcast("none");
    Messenger<int>::Broadcast("one", 7);
    Messenger<int, std::string>::Broadcast("two", 1, "x");
    // The mode follows the event's own arguments. Requiring a listener changes nothing here, since
    // one is registered.
    Messenger<int, int, int>::Broadcast("three", 1, 2, 3, MessengerMode::REQUIRE_LISTENER);
    EXPECT_EQ(log, (std::vector<std::string>{"0", "1:7", "1b:7", "2:1x", "3:6"}));
}

TEST_F(MessengerTest, AddingAListenerOfAnotherSignatureIsAListenerException) {
    // The first listener fixes the signature for the event name, and later ones are measured
    // against it.
    Messenger<int, float>::AddListener("moved", [](int, float) {});
    EXPECT_EQ(MessageOf<ListenerException>([] { Messenger<int>::AddListener("moved", [](int) {}); }),
              "Attempting to add listener with inconsistent signature for event type moved. Current "
              "listeners have type void (int, float) and listener being added has type void (int)");
    // A listener returning a value has another signature than one returning nothing.
    EXPECT_EQ(MessageOf<ListenerException>(
                  [] { Messenger<int, float>::AddListener("moved", [](int, float) { return true; }); }),
              "Attempting to add listener with inconsistent signature for event type moved. Current "
              "listeners have type void (int, float) and listener being added has type bool (int, float)");
}

TEST_F(MessengerTest, RemovingFollowsTheRules) {
    // The handle is a default one that belongs to no listener, yet the error is about the event
    // name: that is looked up first.
    EXPECT_EQ(MessageOf<ListenerException>([] { Messenger<int>::RemoveListener("ghost", MessengerHandle{}); }),
              "Attempting to remove listener for type ghost but Messenger doesn't know about this "
              "event type.");

    Messenger<int>::AddListener("empty", std::function<void(int)>{});  // makes the entry only
    // The name is known this time, so the check for unknown events passes and the missing listener
    // is reported instead.
    EXPECT_EQ(MessageOf<ListenerException>([] { Messenger<int>::RemoveListener("empty", MessengerHandle{}); }),
              "Attempting to remove listener with for event type empty but current listener is null.");

    const auto h = Messenger<std::string>::AddListener("named", [](std::string) {});
    // The counter was never registered, but the error names the signatures, so these are compared
    // before the listener is searched for.
    EXPECT_EQ(MessageOf<ListenerException>([] {
                  Counter c;
                  Messenger<int>::RemoveListener("named", &c, &Counter::Hit);
              }),
              "Attempting to remove listener with inconsistent signature for event type named. "
              "Current listeners have type void (std::string) and listener being removed has type "
              "void (int)");

    // A lambda cannot be compared with another, so it is removed by the handle kept from adding
    // it.
    Messenger<std::string>::RemoveListener("named", h);
    EXPECT_EQ(MessengerInternal::eventTable.count("named"), 0u);  // left empty: deleted
}

TEST_F(MessengerTest, MemberListenersAreRemovedByObjectAndMethod) {
    Counter a, b;
    Messenger<int>::AddListener("hit", &a, &Counter::Hit);
    Messenger<int>::AddListener("hit", &b, &Counter::Hit);
    Messenger<int>::Broadcast("hit", 2);
    // Both entries use the same method, so the object decides which one goes. Counter a heard only
    // the 2, while b heard 2 and 3, which makes 5.
    Messenger<int>::RemoveListener("hit", &a, &Counter::Hit);
    Messenger<int>::Broadcast("hit", 3);
    EXPECT_EQ(a.hits, 2);
    EXPECT_EQ(b.hits, 5);
    Messenger<int>::RemoveListener("hit", &b, &Counter::Hit);
    // Removing the last listener also deletes the table entry, so no empty event name stays
    // behind.
    EXPECT_TRUE(MessengerInternal::eventTable.empty());
}

TEST_F(MessengerTest, BroadcastsWithoutListenersAreSilentUnlessRequiredAndSignaturesMustMatch) {
    EXPECT_NO_THROW(Messenger<int>::Broadcast("nobody", 1));
    EXPECT_NO_THROW(Messenger<>::Broadcast("nobody"));
    EXPECT_EQ(MessageOf<BroadcastException>(
                  [] { Messenger<int>::Broadcast("nobody", 1, MessengerMode::REQUIRE_LISTENER); }),
              "Broadcasting message nobody but no listener found.");
    Messenger<int>::AddListener("typed", [](int) {});
    // Signatures must match exactly: a float broadcast is not converted to suit a listener that
    // takes an int.
    EXPECT_EQ(MessageOf<BroadcastException>([] { Messenger<float>::Broadcast("typed", 1.0f); }),
              "Broadcasting message typed but listeners have a different signature than the "
              "broadcaster.");
    EXPECT_EQ(MessageOf<BroadcastException>([] { Messenger<>::Broadcast("typed"); }),
              "Broadcasting message typed but listeners have a different signature than the "
              "broadcaster.");
}

TEST_F(MessengerTest, ReturnValuesReachTheReturnCallAfterEachListener) {
    std::vector<std::string> log;
    Counter c;
    Messenger<int>::AddListener("ask", [&](int n) {
        log.push_back("first");
        return n > 5;
    });
    Messenger<int>::AddListener("ask", &c, &Counter::Check);
    // With 3 the lambda answers 3 > 5, so "no", and Check answers 3 > 0, so "yes". The return call
    // runs right after each listener and not once at the end.
    Messenger<int>::Broadcast<bool>("ask", 3, [&](bool r) { log.push_back(r ? "yes" : "no"); });
    EXPECT_EQ(log, (std::vector<std::string>{"first", "no", "yes"}));
    // The parameters match, but a broadcast without a return type expects listeners that return
    // nothing.
    EXPECT_EQ(MessageOf<BroadcastException>([] { Messenger<int>::Broadcast("ask", 3); }),
              "Broadcasting message ask but listeners have a different signature than the "
              "broadcaster.");
}

TEST_F(MessengerTest, ListenersMayRemoveThemselvesWhileTheEventIsBroadcast) {
    int calls = 0;
    // Declared before the listener and captured by reference, because the handle exists only once
    // AddListener has returned.
    MessengerHandle self;
    self = Messenger<>::AddListener("once", [&] {
        ++calls;
        Messenger<>::RemoveListener("once", self);
    });
    Messenger<>::AddListener("once", [&] { ++calls; });
    Messenger<>::Broadcast("once");
    Messenger<>::Broadcast("once");
    // The first broadcast calls both listeners, as the removal does not make it skip the second
    // one. The next reaches only the listener that is left: 2 + 1 = 3.
    EXPECT_EQ(calls, 3);
}
