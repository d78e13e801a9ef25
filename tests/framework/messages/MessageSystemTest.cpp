/*
 * Sends messages through a small tree of nodes and checks which components are reached, in what
 * order and with what return value. Handlers are found by the interface they implement, and flags
 * widen the search to children, disabled components and inactive nodes. The greeters write to one
 * shared log, so its lines show both who was reached and when. The last test watches the pools
 * that supply the temporary lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "framework/messages/MessageSystem.h"

using namespace engine;
using Wendor::IMessageHandler;
using Wendor::MessageSystem;

namespace {

// Virtual inheritance lets a component implement several such interfaces and still hold a single
// IMessageHandler base.
class IGreet : public virtual IMessageHandler {
public:
    virtual int Greet(const std::string& from) = 0;
};
class IOther : public virtual IMessageHandler {
public:
    virtual void Other() = 0;
};

// Writes "<node name>:<tag>" to the shared log when greeted.
class Greeter : public Component, public IGreet {
public:
    // The log is borrowed, so it must outlive any greeting. The answer is what the tests with
    // return values see.
    Greeter(std::vector<std::string>* log, std::string tag, int answer = 0)
        : log(log), tag(std::move(tag)), answer(answer) {}
    int Greet(const std::string& from) override {
        log->push_back(node()->name() + ":" + tag + "<" + from);
        return answer;
    }
    std::vector<std::string>* log;
    std::string tag;
    int answer;
};
class Plain : public Component {};
class OtherOnly : public Component, public IOther {
public:
    void Other() override {}
};

// Builds the branch Root, Child, Grand. Root holds a Plain, the enabled greeter "a", an OtherOnly
// and the disabled greeter "off", in that order; Child and Grand hold one greeter each. The
// answers 1 to 4 differ, so a returned number tells which greeter gave it.
class MessageSystemTest : public ::testing::Test {
public:
    void SetUp() override {
        root = Node::Create("Root");
        child = Node::Create("Child", root);
        grandchild = Node::Create("Grand", child);
        root->AddComponent<Plain>();
        rootGreeter = root->AddComponent<Greeter>(&log, "a", 1);
        root->AddComponent<OtherOnly>();
        disabled = root->AddComponent<Greeter>(&log, "off", 2);
        disabled->SetEnabled(false);
        child->AddComponent<Greeter>(&log, "c", 3);
        grandchild->AddComponent<Greeter>(&log, "g", 4);
    }
    // Clears the log first, so a test sees the lines of its latest call alone. The result tells
    // whether a handler was reached.
    bool Send(Node* n, bool children, bool disabledToo, bool inactiveToo) {
        log.clear();
        return MessageSystem::SendMessage<IGreet>(
            n, [](IGreet& h) { h.Greet("x"); }, children, disabledToo, inactiveToo);
    }

    World world;
    std::vector<std::string> log;
    Node *root, *child, *grandchild;
    Greeter *rootGreeter, *disabled;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(MessageSystemTest, FlagsChooseWhoIsReached) {
    struct Case {
        bool children, disabledToo, inactiveToo;
        Lines expected;
    };
    // The third row shows that inactiveToo takes in disabled components as well: "off" is greeted
    // although disabledToo is false. A node's own handlers come in the order they were added,
    // before those of its descendants.
    const Case cases[] = {
        {false, false, false, {"Root:a<x"}},
        {false, true, false, {"Root:a<x", "Root:off<x"}},
        {false, false, true, {"Root:a<x", "Root:off<x"}},
        {true, false, false, {"Root:a<x", "Child:c<x", "Grand:g<x"}},
        {true, true, false, {"Root:a<x", "Root:off<x", "Child:c<x", "Grand:g<x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.children << c.disabledToo << c.inactiveToo);
        EXPECT_TRUE(Send(root, c.children, c.disabledToo, c.inactiveToo));
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(MessageSystemTest, InactiveNodesAndBranchesAreReachedOnlyWithIncludeInactive) {
    // Only Child is switched off, yet Grand below it counts as inactive too, as the send to it
    // further down shows.
    child->SetActive(false);
    EXPECT_TRUE(Send(root, true, false, false));
    EXPECT_EQ(log, (Lines{"Root:a<x"}));  // the inactive branch is left out

    EXPECT_FALSE(Send(child, false, false, false));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Send(grandchild, false, true, false));  // includeDisabled does not wake a node
    EXPECT_TRUE(log.empty());

    // An inactive node can be the start of a send as long as inactive nodes are included.
    EXPECT_TRUE(Send(child, true, false, true));
    EXPECT_EQ(log, (Lines{"Child:c<x", "Grand:g<x"}));
    EXPECT_TRUE(Send(root, true, false, true));
    EXPECT_EQ(log, (Lines{"Root:a<x", "Root:off<x", "Child:c<x", "Grand:g<x"}));
}

TEST_F(MessageSystemTest, ANodeWithoutHandlersReportsFalse) {
    Node* empty = Node::Create("Empty");
    empty->AddComponent<Plain>();
    EXPECT_FALSE(Send(empty, true, true, true));
    // Child has a greeter but nothing that implements IOther, so the interface alone decides and
    // the result is false.
    EXPECT_FALSE(MessageSystem::SendMessage<IOther>(child, [](IOther& h) { h.Other(); }));
    EXPECT_FALSE(Send(nullptr, true, true, true));
}

TEST_F(MessageSystemTest, ReturnValuesInOrderAndTheFirstHandler) {
    // The 99 is a leftover that must vanish: the list is replaced, not appended to.
    std::vector<int> results{99};
    EXPECT_TRUE(MessageSystem::SendMessage<IGreet>(root, [](IGreet& h) { return h.Greet("r"); }, results));
    EXPECT_EQ(results, (std::vector<int>{1}));  // own enabled components only

    // Now both greeters on Root are disabled. The send returns false and still empties the list,
    // so no answers from the call before remain.
    rootGreeter->SetEnabled(false);
    EXPECT_FALSE(MessageSystem::SendMessage<IGreet>(root, [](IGreet& h) { return h.Greet("r"); }, results));
    EXPECT_TRUE(results.empty());
    // SendMessageToFirst: no enabled handler on the node gives the default value.
    EXPECT_EQ((MessageSystem::SendMessageToFirst<IGreet, int>(root, [](IGreet& h) { return h.Greet("f"); })), 0);
    EXPECT_EQ((MessageSystem::SendMessageToFirst<IGreet, int>(child, [](IGreet& h) { return h.Greet("f"); })), 3);
    // Greeter "a" stays disabled, so the search passes over it and returns the second greeter.
    disabled->SetEnabled(true);
    EXPECT_EQ(MessageSystem::GetFirstMessageHandler<IGreet>(root), disabled);
    // An inactive node hides its handlers even when the component itself is enabled.
    root->SetActive(false);
    EXPECT_EQ(MessageSystem::GetFirstMessageHandler<IGreet>(root), nullptr);
}

TEST_F(MessageSystemTest, UpwardsReachesTheNodeThenEachAncestor) {
    log.clear();
    EXPECT_TRUE(MessageSystem::SendMessageUpwards<IGreet>(grandchild, [](IGreet& h) { h.Greet("u"); }));
    // The disabled greeter on Root is missing here, because sending upwards leaves disabled
    // components out by default.
    EXPECT_EQ(log, (Lines{"Grand:g<u", "Child:c<u", "Root:a<u"}));
    // Only the root implements IOther: found from below, not from a node outside this branch.
    EXPECT_TRUE(MessageSystem::SendMessageUpwards<IOther>(grandchild, [](IOther& h) { h.Other(); }));
    Node* alone = Node::Create("Alone");
    Node::Create("Leaf", alone)->AddComponent<Greeter>(&log, "l");
    EXPECT_FALSE(MessageSystem::SendMessageUpwards<IOther>(alone->GetChild(0), [](IOther& h) { h.Other(); }));
}

TEST_F(MessageSystemTest, GetMessageHandlersFillsTheCallersList) {
    // The null entry must be gone afterwards. With children included the three handlers are those
    // of Root, Child and Grand; the disabled one stays out.
    std::vector<IGreet*> handlers{nullptr};
    MessageSystem::GetMessageHandlers<IGreet>(root, handlers, true);
    ASSERT_EQ(handlers.size(), 3u);
    EXPECT_EQ(handlers[0], static_cast<IGreet*>(rootGreeter));
}

TEST_F(MessageSystemTest, TemporaryListsComeBackToTheirPoolsEvenWhenMessagesNest) {
    auto& handlers = MessageSystem::handlerListPool;
    auto& components = MessageSystem::componentListPool;
    auto& chain = MessageSystem::transformListPool;
    // A handler that sends another message while the first is being delivered.
    MessageSystem::SendMessage<IGreet>(root, [&](IGreet&) { Send(child, true, false, false); }, true);
    MessageSystem::SendMessageUpwards<IGreet>(grandchild, [](IGreet&) {});
    // An active count above zero would mean that a list was taken from its pool and not given
    // back.
    EXPECT_EQ(handlers.countActive(), 0);
    EXPECT_EQ(components.countActive(), 0);
    EXPECT_EQ(chain.countActive(), 0);
    // By now the pools have served a nested send, which is more than the plain sends below need at
    // one time. Twenty further sends must therefore reuse these lists, and the total stays the
    // same.
    const int made = handlers.countAll() + components.countAll() + chain.countAll();
    for (int i = 0; i < 20; ++i) Send(root, true, true, true);
    EXPECT_EQ(handlers.countAll() + components.countAll() + chain.countAll(), made);
}
