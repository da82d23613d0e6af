/*
 * Checks that a page's call gets exactly one answer however its handler behaves. A PendingCall
 * carries the delivery callback, an Invocation reaches it through a Responder, and the dispatch
 * result is reported with dispatch_returned. Page collects what arrives, and the tests then look
 * at the count as well as the content, with answers given early, late, twice, from other threads
 * or not at all.
 */
#include "shell/invocation.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vantel::shell {
namespace {

using nlohmann::json;

struct Delivery {
  bool ok;
  json value;
};

// Records what the page would receive.
struct Page {
  std::mutex mutex;
  std::vector<Delivery> deliveries;
  // The callback holds a pointer to this Page, so the Page must outlive each call made with it.
  // The lock is needed because answers can arrive on other threads.
  PendingCall::Deliver deliver() {
    return [this](bool ok, json value) {
      std::lock_guard lock(mutex);
      deliveries.push_back({ok, std::move(value)});
    };
  }
};

Invocation make_invocation(const std::shared_ptr<PendingCall>& call, std::shared_ptr<const ManagedState> state = {}) {
  return Invocation("cmd", json{{"n", 1}}, nullptr, std::move(state), Responder(call));
}

TEST(PendingCall, EveryCallIsAnsweredExactlyOnce) {
  struct Case {
    const char* name;
    // Plays the dispatch: gets the invocation, returns whether it took it; may
    // hand the invocation to `later`, which runs after the dispatch returned.
    std::function<bool(Invocation, std::optional<Invocation>& later)> dispatch;
    std::function<void(std::optional<Invocation>&)> later;
    Delivery expected;
  };
  // A dropped invocation can't be answered at the moment it is dropped: in the first case it dies
  // inside the dispatch, yet the answer must be "not found", which is known only once false is
  // returned. An explicit answer does count at once, so resolve(1) wins over a later false.
  const Case cases[] = {
      {"unknown command", [](Invocation, auto&) { return false; }, nullptr, {false, "command cmd not found"}},
      {"answered at once",
       [](Invocation inv, auto&) {
         inv.resolve(json{{"answer", 42}});
         inv.reject("too late");
         return true;
       },
       nullptr,
       {true, {{"answer", 42}}}},
      {"rejected at once",
       [](Invocation inv, auto&) {
         inv.reject("failed: reason");
         return true;
       },
       nullptr,
       {false, "failed: reason"}},
      {"taken but dropped",
       [](Invocation, auto&) { return true; },
       nullptr,
       {false, "command cmd ended without an answer"}},
      {"answered then reported unknown",
       [](Invocation inv, auto&) {
         inv.resolve(1);
         return false;
       },
       nullptr,
       {true, 1}},
      {"answered later on another thread",
       [](Invocation inv, auto& later) {
         later.emplace(std::move(inv));
         return true;
       },
       [](std::optional<Invocation>& later) {
         std::thread([inv = std::move(*later)]() mutable { inv.resolve("late answer"); }).join();
         later.reset();
       },
       {true, "late answer"}},
      {"dropped later on another thread",
       [](Invocation inv, auto& later) {
         later.emplace(std::move(inv));
         return true;
       },
       [](std::optional<Invocation>& later) {
         // The worker's body is empty; the invocation goes away with the closure that was moved
         // into the thread, so the drop itself has to cause the answer.
         std::thread([inv = std::move(*later)]() mutable {}).join();
         later.reset();
       },
       {false, "command cmd ended without an answer"}},
      {"kept but reported unknown",
       [](Invocation inv, auto& later) {
         later.emplace(std::move(inv));
         return false;
       },
       [](std::optional<Invocation>& later) { later->resolve("ignored"); },
       {false, "command cmd not found"}},
  };
  for (const auto& c : cases) {
    Page page;
    auto call = std::make_shared<PendingCall>("cmd", page.deliver());
    std::optional<Invocation> later;
    bool taken = c.dispatch(make_invocation(call), later);
    call->dispatch_returned(taken);
    if (c.later) c.later(later);
    // Lets go of a kept invocation before counting, so that a second answer caused by the drop
    // would be seen. The test still holds call here, so the answer can't depend on PendingCall
    // being destroyed.
    later.reset();
    ASSERT_EQ(page.deliveries.size(), 1u) << "case: " << c.name;
    EXPECT_EQ(page.deliveries[0].ok, c.expected.ok) << "case: " << c.name;
    EXPECT_EQ(page.deliveries[0].value, c.expected.value) << "case: " << c.name;
  }
}

// Threads 1 and 3 resolve while 0 and 2 reject. Which one wins is up to the scheduler, so only the
// number of deliveries is checked; the rounds repeat the race.
TEST(PendingCall, RacingAnswersFromManyThreadsDeliverOne) {
  for (int round = 0; round < 50; ++round) {
    Page page;
    auto call = std::make_shared<PendingCall>("cmd", page.deliver());
    call->dispatch_returned(true);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&, i] {
        Responder responder(call);
        if (i % 2)
          responder.resolve(i);
        else
          responder.reject(i);
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(page.deliveries.size(), 1u) << "round " << round;
  }
}

// The state is keyed by type alone: Counter was put in and is found, Absent was not and gives
// null, which a handler has to expect.
TEST(Invocation, FindsManagedStateByType) {
  struct Counter {
    int value = 5;
  };
  struct Absent {};
  auto state = std::make_shared<ManagedState>();
  state->put(std::make_shared<Counter>());
  Page page;
  auto invocation = make_invocation(std::make_shared<PendingCall>("cmd", page.deliver()), state);
  ASSERT_NE(invocation.state<Counter>(), nullptr);
  EXPECT_EQ(invocation.state<Counter>()->value, 5);
  EXPECT_EQ(invocation.state<Absent>(), nullptr);
}

}  // namespace
}  // namespace vantel::shell
