#include "windowmap/window_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace marrowby {
namespace {

using Log = std::vector<std::string>;

// A window that writes every call to a shared log, answers as told, and may
// run a hook inside any call (to call back into the map). With selfDelete
// it frees itself in ReleaseWindow, so ASan sees any later use.
class FakeWindow final : public IMappedWindow {
 public:
  FakeWindow(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

  void ReleaseWindow() override {
    Note("release");
    ++releases;
    Run(onRelease);
    if (selfDelete) delete this;
  }
  bool QueryAny() override {
    Note("any");
    Run(onQuery);
    return answer;
  }
  std::int32_t GetWindowId() override {
    Note("id");
    return id;
  }
  void SetMapKey(std::int32_t key) override {
    Note("key " + std::to_string(key));
    Run(onKey);
  }
  void SetWindowMap(IWindowMap* map) override {
    Note("map");
    this->map = map;
  }
  bool QueryAll() override {
    Note("all");
    Run(onQuery);
    return answer;
  }

  std::int32_t id = 0;
  bool answer = false;
  bool selfDelete = false;
  int releases = 0;
  IWindowMap* map = nullptr;
  std::function<void()> onRelease, onQuery, onKey;

 private:
  void Note(const std::string& what) { log_.push_back(name_ + " " + what); }
  void Run(const std::function<void()>& hook) {
    if (hook) hook();
  }
  std::string name_;
  Log& log_;
};

TEST(WindowMap, AddChoosesOrTakesKeysAndTellsTheWindow) {
  Log log;
  CWindowMap map;
  FakeWindow a("a", log), b("b", log), wrap("w", log);
  a.id = 5;
  EXPECT_EQ(map.Add(-1, &a), 0x10000005);
  EXPECT_EQ(log, (Log{"a id", "a key 268435461", "a map"}));
  EXPECT_EQ(a.map, &map);
  EXPECT_EQ(map.Find(0x10000005), &a);

  log.clear();
  EXPECT_EQ(map.Add(0x10000005, &b), -1);  // key in use: nothing told, nothing changed
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(map.Find(0x10000005), &a);
  EXPECT_EQ(map.Add(7, nullptr), -1);
  EXPECT_EQ(map.Find(7), nullptr);

  wrap.id = 0x7FFFFFFF;  // the automatic key wraps around
  EXPECT_EQ(map.Add(-1, &wrap), std::int32_t(0x8FFFFFFFu));
  map.RemoveAll();
}

TEST(WindowMap, QueriesAskEveryWindowInKeyOrder) {
  Log log;
  CWindowMap map;
  EXPECT_FALSE(map.AnyWindow());
  EXPECT_TRUE(map.AllWindows());
  FakeWindow w1("1", log), w2("2", log), w3("3", log);
  map.Add(3, &w3);
  map.Add(-5, &w1);  // signed order: -5 comes first
  map.Add(2, &w2);
  w2.answer = true;
  log.clear();
  EXPECT_TRUE(map.AnyWindow());
  EXPECT_EQ(log, (Log{"1 any", "2 any", "3 any"}));
  w1.answer = w3.answer = true;
  w2.answer = false;
  log.clear();
  EXPECT_FALSE(map.AllWindows());
  EXPECT_EQ(log, (Log{"1 all", "2 all", "3 all"}));
  map.RemoveAll();
}

TEST(WindowMap, RemovalsReleaseInAscendingOrder) {
  Log log;
  {
    CWindowMap map;
    FakeWindow w1("1", log), w2("2", log), w3("3", log);
    map.Add(3, &w3);
    map.Add(1, &w1);
    map.Add(2, &w2);
    log.clear();
    map.RemoveAllExcept(2);
    EXPECT_EQ(log, (Log{"1 release", "3 release"}));
    EXPECT_EQ(map.Find(2), &w2);
    EXPECT_FALSE(map.Remove(3));
    log.clear();
    EXPECT_TRUE(map.Remove(2));
    EXPECT_EQ(log, (Log{"2 release"}));
    EXPECT_EQ(map.Size(), 0u);
  }
  log.clear();
  {
    auto* a = new FakeWindow("a", log);
    auto* b = new FakeWindow("b", log);
    a->selfDelete = b->selfDelete = true;
    CWindowMap map;
    map.Add(20, b);
    map.Add(10, a);
    log.clear();
  }  // destroying the map releases what it holds, once each
  EXPECT_EQ(log, (Log{"a release", "b release"}));
}

TEST(WindowMap, RemoveShowsTheEntryDuringRelease) {
  Log log;
  CWindowMap map;
  FakeWindow w("w", log);
  IMappedWindow* seen = nullptr;
  w.onRelease = [&] { seen = map.Find(4); };
  map.Add(4, &w);
  EXPECT_TRUE(map.Remove(4));
  EXPECT_EQ(seen, &w);
  EXPECT_EQ(map.Find(4), nullptr);
}

// Windows that call back into the map while being released. Every window
// here frees itself in ReleaseWindow, so a second release, or any call
// through the map to a released window, is a use after free under ASan.
struct ReentryScenario {
  const char* name;
  std::function<void(CWindowMap&)> trigger;
  Log expected;
};

void RunReentry(const ReentryScenario& s,
                const std::function<void(CWindowMap&, std::vector<FakeWindow*>&)>& wire) {
  SCOPED_TRACE(s.name);
  Log log;
  CWindowMap map;
  std::vector<FakeWindow*> w;
  for (int key = 1; key <= 3; ++key) {
    w.push_back(new FakeWindow(std::to_string(key), log));
    w.back()->selfDelete = true;
    map.Add(key, w.back());
  }
  wire(map, w);
  log.clear();
  s.trigger(map);
  EXPECT_EQ(log, s.expected);
}

TEST(WindowMapReentry, WindowRemovingItselfIsReleasedOnce) {
  const ReentryScenario scenarios[] = {
      {"Remove", [](CWindowMap& m) { EXPECT_TRUE(m.Remove(2)); }, {"2 release"}},
      {"RemoveAll", [](CWindowMap& m) { m.RemoveAll(); },
       {"1 release", "2 release", "3 release"}},
      {"RemoveAllExcept", [](CWindowMap& m) { m.RemoveAllExcept(3); },
       {"1 release", "2 release"}},
  };
  for (const ReentryScenario& s : scenarios) {
    RunReentry(s, [](CWindowMap& map, std::vector<FakeWindow*>& w) {
      for (int key = 1; key <= 3; ++key) {
        w[key - 1]->onRelease = [&map, key] {
          EXPECT_EQ(map.Find(key) != nullptr, true) << "still present while released";
          EXPECT_FALSE(map.Remove(key));
        };
      }
    });
  }
}

TEST(WindowMapReentry, WindowRemovingAnotherDuringAWalk) {
  // 1 removes 3 when released; 2 looks for 1, which must be gone by then.
  const ReentryScenario scenarios[] = {
      {"RemoveAll", [](CWindowMap& m) { m.RemoveAll(); },
       {"1 release", "3 release", "2 release"}},
      {"RemoveAllExcept", [](CWindowMap& m) { m.RemoveAllExcept(2); },
       {"1 release", "3 release"}},
      {"Remove", [](CWindowMap& m) { m.Remove(1); }, {"1 release", "3 release"}},
  };
  for (const ReentryScenario& s : scenarios) {
    RunReentry(s, [](CWindowMap& map, std::vector<FakeWindow*>& w) {
      w[0]->onRelease = [&map] { EXPECT_TRUE(map.Remove(3)); };
      w[1]->onRelease = [&map] { EXPECT_EQ(map.Find(1), nullptr); };
      w[2]->onRelease = [&map] { EXPECT_FALSE(map.Remove(1)) << "1 is leaving already"; };
    });
  }
}

TEST(WindowMapReentry, EachWindowIsReleasedExactlyOnce) {
  Log log;
  std::vector<FakeWindow*> windows;
  {
    CWindowMap map;
    for (int i = 0; i < 6; ++i) {
      windows.push_back(new FakeWindow(std::to_string(i), log));
      map.Add(i, windows.back());
    }
    // Every release tries to take all the others down with it.
    for (FakeWindow* w : windows) w->onRelease = [&map] { map.RemoveAll(); };
    map.Remove(3);
  }
  for (FakeWindow* w : windows) {
    EXPECT_EQ(w->releases, 1);
    delete w;
  }
}

TEST(WindowMapReentry, WindowsAddedDuringAWalk) {
  Log log;
  FakeWindow low("low", log), high("high", log), adder("adder", log);
  FakeWindow q1("q1", log), q2("q2", log);
  CWindowMap map;
  adder.onRelease = [&] {
    map.Add(1, &low);    // below the walk's position
    map.Add(99, &high);  // above it
  };
  map.Add(50, &adder);
  map.RemoveAll();
  EXPECT_EQ(map.Size(), 0u) << "windows added meanwhile are released too";
  EXPECT_EQ(low.releases, 1);
  EXPECT_EQ(high.releases, 1);

  // A query that removes the next window: that one is not asked.
  q1.onQuery = [&] { map.Remove(2); };
  map.Add(1, &q1);
  map.Add(2, &q2);
  log.clear();
  EXPECT_FALSE(map.AnyWindow());
  EXPECT_EQ(log, (Log{"q1 any", "q2 release"}));
}

TEST(WindowMapReentry, WindowThatLeavesWhileBeingAdded) {
  Log log;
  CWindowMap map;
  auto* w = new FakeWindow("w", log);
  w->selfDelete = true;
  w->onKey = [&] { EXPECT_TRUE(map.Remove(8)); };
  EXPECT_EQ(map.Add(8, w), -1);  // gone before it was told its map
  EXPECT_EQ(log, (Log{"w key 8", "w release"}));
  EXPECT_EQ(map.Find(8), nullptr);
}

}  // namespace
}  // namespace marrowby
