// The queue between the file source's stages: items finished out of order leave in order,
// a producer too far ahead waits, and the end and a close stop every waiting thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "host/BoundedQueue.h"

namespace {

using namespace std::chrono_literals;

// Several producers finishing numbered items in any order, several consumers taking them:
// the shape of the decoding and conversion stages.
TEST(BoundedQueue, ItemsFinishedInAnyOrderLeaveInOrder) {
  constexpr int kItems = 2000;
  BoundedQueue<int> queue(3);
  std::atomic<int> numbering{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&, p] {
      std::mt19937 random(p);
      for (int n = numbering++; n < kItems; n = numbering++) {
        if (random() % 4 == 0) std::this_thread::yield();
        ASSERT_TRUE(queue.Put(n, n * 7));
      }
    });
  }
  std::vector<std::vector<int64_t>> taken(3);
  std::vector<std::thread> consumers;
  for (auto& mine : taken) {
    consumers.emplace_back([&] {
      while (auto item = queue.Take()) {
        ASSERT_EQ(item->second, item->first * 7);
        mine.push_back(item->first);
      }
    });
  }
  for (std::thread& t : producers) t.join();
  queue.End(kItems);
  for (std::thread& t : consumers) t.join();

  std::vector<bool> seen(kItems);
  for (const auto& mine : taken) {
    for (std::size_t i = 0; i < mine.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(mine[i - 1], mine[i]);  // each consumer gets them in order
      }
      EXPECT_FALSE(seen[mine[i]]) << mine[i];
      seen[mine[i]] = true;
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kItems);
}

TEST(BoundedQueue, AProducerTooFarAheadWaitsForTheNextToLeave) {
  BoundedQueue<int> queue(2);
  ASSERT_TRUE(queue.Put(1, 1));  // room for 0 and 1
  std::atomic<bool> put{false};
  std::thread ahead([&] {
    EXPECT_TRUE(queue.Put(2, 2));
    put = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(put);
  ASSERT_TRUE(queue.Put(0, 0));
  EXPECT_EQ(queue.Take()->first, 0);  // makes room for 2
  ahead.join();
  EXPECT_TRUE(put);
  EXPECT_EQ(queue.Take()->second, 1);
  EXPECT_EQ(queue.Take()->second, 2);
}

TEST(BoundedQueue, TheEndAndACloseStopWaitersAndCloseGivesBackWhatIsHeld) {
  BoundedQueue<std::shared_ptr<int>> queue(4);
  auto held = std::make_shared<int>(5);
  ASSERT_TRUE(queue.Put(0, held));
  queue.End(1);
  EXPECT_FALSE(queue.Put(1, held));  // past the end
  EXPECT_EQ(*queue.Take()->second, 5);
  EXPECT_FALSE(queue.Take());

  queue.Restart();
  ASSERT_TRUE(queue.Put(1, held));  // waits for 0, which never comes
  EXPECT_EQ(held.use_count(), 2);
  std::thread consumer([&] { EXPECT_FALSE(queue.Take()); });
  std::thread producer([&] { EXPECT_FALSE(queue.Put(9, held)); });  // beyond the room
  std::this_thread::sleep_for(20ms);
  queue.Close();
  consumer.join();
  producer.join();
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_FALSE(queue.Put(0, held));
}

}  // namespace
