/*
 * Checks the life of message targets: registration, immediate and queued delivery, ticking,
 * drawing and deletion by message. Sending hands low codes straight to the target and puts the
 * others in a ring queue, which the tick pass empties after ticking the registered targets.
 * Registry, bindings and queue belong to one shared system, and a destroyed target has to vanish
 * from all three. The tests read the results from a log that the targets of a test write in the
 * order they are called.
 */
#include "viewer/message_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "recording_target.h"
#include "viewer/target_system.h"

namespace tervalo {
namespace {

using test_support::Received;
using test_support::RecordingTarget;

class MessageTargetTest : public ::testing::Test {
 protected:
  // The target registers itself with the fixture's system on construction and leaves when the
  // pointer is reset, so resetting a pointer is how these tests destroy a target.
  std::unique_ptr<RecordingTarget> Make(const char* name, int type = 0) {
    return std::make_unique<RecordingTarget>(system, &log, name, type);
  }
  TargetSystem system;
  std::vector<Received> log;
};

// Places are reused from the front: with a gone, c takes place 0 while b keeps index 1. An index
// is therefore unique only among living targets.
TEST_F(MessageTargetTest, RegistersInTheFirstEmptyPlaceAndLeavesOnDestruction) {
  auto a = Make("a", 3);
  auto b = Make("b");
  EXPECT_EQ(a->registryIndex(), 0);
  EXPECT_EQ(b->registryIndex(), 1);
  EXPECT_EQ(a->type(), 3);
  EXPECT_EQ(b->type(), 0);
  EXPECT_EQ(a->drawPriority(), 0);
  a.reset();
  EXPECT_EQ(system.registry.At(0), nullptr);
  auto c = Make("c");
  EXPECT_EQ(c->registryIndex(), 0);
  EXPECT_EQ(system.registry.Count(), 2);
}

// A target that finds no place still exists, with index -1. Afterwards place 5 is emptied, and a
// new target must land exactly there.
TEST_F(MessageTargetTest, FullRegistryLeavesTheTargetUnregistered) {
  std::vector<std::unique_ptr<RecordingTarget>> targets;
  for (int i = 0; i < TargetRegistry::kCapacity; ++i) targets.push_back(Make("t"));
  auto extra = Make("extra");
  EXPECT_EQ(extra->registryIndex(), -1);
  EXPECT_EQ(system.registry.Count(), TargetRegistry::kCapacity);
  // Its destruction must not empty a place it never had.
  extra.reset();
  EXPECT_EQ(system.registry.Count(), TargetRegistry::kCapacity);
  targets[5].reset();
  EXPECT_EQ(Make("late")->registryIndex(), 5);
}

// Codes 0 to 7 are the immediate range. The row with -1 guards the lower end, since a plain signed
// comparison with 8 would deliver it at once. TM_DESTROY is not among the rows because it would
// delete the target that the later rows use.
TEST_F(MessageTargetTest, SendDeliversLowCodesAtOnceAndQueuesTheRest) {
  auto a = Make("a");
  const struct {
    int code;
    bool immediate;
  } rows[] = {{0, true},
              {1, true},
              {TM_DRAW, true},
              {TM_KEY_PRESSED, true},
              {TM_KEY_RELEASED, true},
              {TM_KEY_HELD, true},
              {TM_TICK, true},
              {8, false},
              {42, false},
              {-1, false}};
  for (const auto& row : rows) {
    log.clear();
    const int queuedBefore = system.queue.count();
    EXPECT_EQ(SendTargetMessage(a.get(), row.code, 11, 22), 1) << row.code;
    if (row.immediate) {
      EXPECT_EQ(log, (std::vector<Received>{{"a", row.code, 11, 22}})) << row.code;
      EXPECT_EQ(system.queue.count(), queuedBefore) << row.code;
    } else {
      EXPECT_TRUE(log.empty()) << row.code;
      EXPECT_EQ(system.queue.count(), queuedBefore + 1) << row.code;
    }
  }
  EXPECT_EQ(SendTargetMessage(nullptr, TM_TICK, 0, 0), 0);
  EXPECT_EQ(SendTargetMessage(nullptr, 8, 0, 0), 0);
  // Three rows were queued (8, 42 and -1) and no tick has emptied the queue. A null target is
  // refused with 0 and adds nothing, whichever way its code would go.
  EXPECT_EQ(system.queue.count(), 3);
}

// The target sees the message before it is deleted, which the log proves. One send clears its
// registry place, its binding and its queued code-8 message; the pointer is invalid from then on.
TEST_F(MessageTargetTest, DestroyMessageHandlesThenDeletesTheTarget) {
  auto* doomed = new RecordingTarget(system, &log, "doomed");
  system.bindings.BindKey(17, doomed);
  SendTargetMessage(doomed, 8, 0, 0);
  EXPECT_EQ(SendTargetMessage(doomed, TM_DESTROY, 5, 6), 1);
  EXPECT_EQ(log, (std::vector<Received>{{"doomed", TM_DESTROY, 5, 6}}));
  EXPECT_EQ(system.registry.Count(), 0);
  EXPECT_EQ(system.bindings.usedLength(), 0);
  log.clear();
  TickTargets(system);  // its queued message is dropped, not delivered to freed memory
  EXPECT_TRUE(log.empty());
}

// The refused message carries -1, so a queue that overwrote an entry would show it. The log holds
// one tick plus the full queue, and the last delivery is the last message accepted.
TEST_F(MessageTargetTest, QueueRefusesBeyondItsCapacity) {
  auto a = Make("a");
  for (int i = 0; i < MessageQueue::kCapacity; ++i)
    ASSERT_EQ(SendTargetMessage(a.get(), 8, i, 0), 1);
  EXPECT_EQ(SendTargetMessage(a.get(), 8, -1, 0), 0);
  TickTargets(system);
  ASSERT_EQ(log.size(), 1u + MessageQueue::kCapacity);
  EXPECT_EQ(log.back(), (Received{"a", 8, MessageQueue::kCapacity - 1, 0}));
}

// The pass first ticks the targets and then delivers what is queued by that point, including
// messages sent during the ticks. Messages queued during the delivery wait, so two targets that
// keep answering each other cannot hold up a pass.
TEST_F(MessageTargetTest, TickSendsTicksThenTheMessagesQueuedBefore) {
  auto a = Make("a");
  auto b = Make("b");
  // b queues a code-8 message for a while it takes its tick; a, ticked earlier, gets it after
  // every TM_TICK of the same pass.
  b->onMessage = [&](int code, int, int) {
    if (code == TM_TICK) SendTargetMessage(a.get(), 8, 1, 0);
  };
  // a answers its queued message with another one: that waits for the next pass.
  a->onMessage = [&](int code, int x, int) {
    if (code == 8 && x == 1) SendTargetMessage(b.get(), 9, 2, 0);
  };
  TickTargets(system);
  EXPECT_EQ(log,
            (std::vector<Received>{{"a", TM_TICK, 0, 0}, {"b", TM_TICK, 0, 0}, {"a", 8, 1, 0}}));
  log.clear();
  // Without this b would queue a further code-8 message on its second tick, and the log of that
  // pass would hold more than the answer from a.
  b->onMessage = nullptr;
  TickTargets(system);
  EXPECT_EQ(log,
            (std::vector<Received>{{"a", TM_TICK, 0, 0}, {"b", TM_TICK, 0, 0}, {"b", 9, 2, 0}}));
}

// Creating a target must leave the queue alone: the message sent before b existed still reaches a,
// after the ticks of both.
TEST_F(MessageTargetTest, QueuedMessagesSurviveANewTarget) {
  auto a = Make("a");
  SendTargetMessage(a.get(), 8, 7, 0);
  auto b = Make("b");
  TickTargets(system);
  EXPECT_EQ(log.back(), (Received{"a", 8, 7, 0}));
}

TEST_F(MessageTargetTest, QueueWrapsAroundItsEnd) {
  auto a = Make("a");
  // Move the head near the end of the ring, then queue across the wrap.
  for (int i = 0; i < MessageQueue::kCapacity - 2; ++i) SendTargetMessage(a.get(), 8, 0, 0);
  TickTargets(system);
  EXPECT_EQ(system.queue.head(), MessageQueue::kCapacity - 2);
  log.clear();
  // From the head at capacity - 2, the five messages fill the last two places and then 0, 1 and 2,
  // so the head ends at 3. In the log they follow the tick, hence the index i + 1.
  for (int i = 0; i < 5; ++i) SendTargetMessage(a.get(), 8, i, 0);
  TickTargets(system);
  ASSERT_EQ(log.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(log[i + 1].a, i);
  EXPECT_EQ(system.queue.head(), 3);
  EXPECT_EQ(system.queue.count(), 0);
}

// The priorities differ from the order of creation, and one is negative, so neither registration
// order nor a range starting at 0 would give the expected result.
TEST_F(MessageTargetTest, DrawGoesByAscendingPriority) {
  auto late = Make("late");
  auto early = Make("early");
  auto same1 = Make("same1");
  auto same2 = Make("same2");
  late->SetDrawPriority(5);
  early->SetDrawPriority(-1);
  same1->SetDrawPriority(1);
  same2->SetDrawPriority(1);
  DrawTargets(system);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].target, "early");
  EXPECT_EQ(log[3].target, "late");
  // Equal priorities are both drawn, in either order.
  EXPECT_TRUE((log[1].target == "same1" && log[2].target == "same2") ||
              (log[1].target == "same2" && log[2].target == "same1"));
  for (const Received& r : log) EXPECT_EQ(r.code, TM_DRAW);
}

// The killer is registered second but has priority 0 against the victim's 2, so it is drawn first.
// By the time the victim's turn comes it has been deleted, and the draw pass must not use its
// pointer. The log therefore shows its TM_DESTROY and no TM_DRAW.
TEST_F(MessageTargetTest, DrawSkipsATargetDestroyedByAnEarlierOne) {
  auto* victim = new RecordingTarget(system, &log, "victim");
  victim->SetDrawPriority(2);
  auto killer = Make("killer");
  killer->onMessage = [&](int code, int, int) {
    if (code == TM_DRAW) SendTargetMessage(victim, TM_DESTROY, 0, 0);
  };
  DrawTargets(system);
  EXPECT_EQ(log, (std::vector<Received>{{"killer", TM_DRAW, 0, 0}, {"victim", TM_DESTROY, 0, 0}}));
}

}  // namespace
}  // namespace tervalo
