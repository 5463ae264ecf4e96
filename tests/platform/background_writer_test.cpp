// The background writer: the frame hands a write over and goes on; the
// worker's outcome comes back on the main thread; a newer write of a file
// takes the place of one still waiting; Flush leaves everything on disk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/background_writer.h"
#include "test_support.h"

namespace vd {
namespace {

using test::EngineTest;

// Holds the worker inside a text maker until opened.
class Gate {
 public:
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  void WaitOpen() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

class BackgroundWriterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    BackgroundWriter::SetThreaded(true);
  }
};

TEST_F(BackgroundWriterTest, ANewerWriteReplacesOneStillWaitingAndFlushLeavesTheLast) {
  Gate gate;
  std::atomic<bool> makerStarted = false;
  std::vector<std::string> delivered;
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::thread::id> deliveredOn;
  auto done = [&](std::string name) {
    return [&, name](bool ok) {
      delivered.push_back(name + (ok ? ":ok" : ":failed"));
      deliveredOn.push_back(std::this_thread::get_id());
    };
  };
  // The first write holds the worker; the next three of the same file wait
  // behind it, each replacing the one before; another file keeps its turn.
  BackgroundWriter::HandOver("worlds.json", [&] {
    makerStarted = true;
    gate.WaitOpen();
    return std::string("first");
  }, done("first"));
  while (!makerStarted) std::this_thread::yield();
  for (const char* text : {"second", "third", "fourth"})
    BackgroundWriter::HandOver("worlds.json", [text] { return std::string(text); }, done(text));
  BackgroundWriter::HandOver("SaveSlots/slot.json", [] { return std::string("slot"); },
                             done("slot"));
  EXPECT_EQ(BackgroundWriter::replaced(), 2u);
  // Nothing is delivered while the main thread does not ask, even once written.
  gate.Open();
  EXPECT_TRUE(delivered.empty());
  BackgroundWriter::Flush();
  EXPECT_EQ(BackgroundWriter::pending(), 0u);
  EXPECT_EQ(delivered, (std::vector<std::string>{"first:ok", "fourth:ok", "slot:ok"}));
  for (std::thread::id id : deliveredOn) EXPECT_EQ(id, main);
  EXPECT_EQ(Storage::ReadText("worlds.json").value(), "fourth");
  EXPECT_EQ(Storage::ReadText("SaveSlots/slot.json").value(), "slot");
  EXPECT_EQ(Storage::succeededWrites(), 3u);
}

TEST_F(BackgroundWriterTest, AFailureComesBackCountedAndLoggedAndTheOldFileStays) {
  ASSERT_TRUE(Storage::WriteText("locked/f.txt", "kept"));
  // A folder where the temporary file should go fails the write even for root.
  ASSERT_TRUE(Storage::CreateFolder(Storage::TempPathFor("locked/f.txt")));
  LogCapture capture;
  std::optional<bool> outcome;
  BackgroundWriter::HandOver("locked/f.txt", [] { return std::string("lost"); },
                             [&](bool ok) { outcome = ok; });
  // A maker that throws is a failed write, not a dead worker.
  BackgroundWriter::HandOver("other.txt", []() -> std::string { throw std::runtime_error("bad record"); });
  BackgroundWriter::Flush();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(*outcome);
  EXPECT_EQ(capture.Count(LogLevel::Error), 2);
  EXPECT_EQ(Storage::failedWrites(), 1u + 1u);
  EXPECT_EQ(Storage::failingFiles(), 2u);
  EXPECT_EQ(Storage::ReadText("locked/f.txt").value(), "kept");
  EXPECT_FALSE(Storage::Exists("other.txt"));
}

TEST_F(BackgroundWriterTest, TheEngineDeliversFinishedWritesOnItsFrames) {
  int delivered = 0;
  BackgroundWriter::HandOver("a.txt", [] { return std::string("a"); }, [&](bool) { ++delivered; });
  // Within a few frames of real time the worker is done and a frame delivers.
  for (int i = 0; i < 2000 && delivered == 0; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(Storage::ReadText("a.txt").value(), "a");
}

TEST_F(EngineTest, WithoutItsThreadAWriteHappensWithinTheCallOutcomeIncluded) {
  std::optional<bool> outcome;
  BackgroundWriter::HandOver("b.txt", [] { return std::string("b"); }, [&](bool ok) { outcome = ok; });
  EXPECT_EQ(outcome, std::optional<bool>(true));
  EXPECT_EQ(Storage::ReadText("b.txt").value(), "b");
  EXPECT_EQ(BackgroundWriter::pending(), 0u);
}

TEST_F(BackgroundWriterTest, AResetOfTheEngineWaitsForTheWritesHandedOver) {
  Gate gate;
  BackgroundWriter::HandOver("c.txt", [&] {
    gate.WaitOpen();
    return std::string("c");
  });
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  const std::string path = Storage::PathFor("c.txt");
  ResetAllState();
  opener.join();
  EXPECT_EQ(Storage::ReadText(path).value(), "c");
}

// A write handed over before the outcome of the last one of its file came
// back carries the trust the main thread had then, which that last write
// made stale. Each case hands every write over before any outcome is
// delivered; the last ("three", which replaces "three-waiting" in the
// queue) must keep as the previous generation the file the game wrote
// just before it, and never a file somebody else put there.
TEST_F(BackgroundWriterTest, AWriteHandedOverBeforeTheLastOutcomeCameBackKeepsTheRightPrevious) {
  enum class Between { Nothing, AFailedWrite, AForeignFile };
  struct Case {
    const char* what;
    bool trustedFileAtStart;
    Between between;
    const char* previous;  // what "<file>.previous" must hold at the end; null: none
  };
  const Case cases[] = {
      {"a trusted file there at the start", true, Between::Nothing, "one"},
      {"nothing there yet (the first write of a run)", false, Between::Nothing, "one"},
      {"a failed write in between", true, Between::AFailedWrite, "one"},
      {"a file put there by someone else in between", true, Between::AForeignFile, "zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = std::string("stale/") + std::to_string(&c - cases) + ".json";
    if (c.trustedFileAtStart) {
      ASSERT_TRUE(Storage::WriteText(file, "zero"));
    }
    Gate first, middle;
    std::atomic<bool> firstStarted = false, middleStarted = false;
    BackgroundWriter::HandOver(file, [&] {
      firstStarted = true;
      first.WaitOpen();
      return std::string("one");
    });
    while (!firstStarted) std::this_thread::yield();
    // The job between runs while "three" waits: a failing write of the same
    // file, or (held open while the foreign file goes in) another file's.
    if (c.between == Between::AFailedWrite) Storage::SimulateCrashBeforeRename(true);
    BackgroundWriter::HandOver(c.between == Between::AFailedWrite ? file : file + ".other", [&] {
      middleStarted = true;
      middle.WaitOpen();
      return std::string("two");
    });
    Storage::SimulateCrashBeforeRename(false);
    first.Open();
    while (!middleStarted) std::this_thread::yield();
    for (const char* text : {"three-waiting", "three"})
      BackgroundWriter::HandOver(file, [text] { return std::string(text); });
    if (c.between == Between::AForeignFile) {
      const std::string foreign = Storage::PathFor(file) + ".foreign";
      ASSERT_TRUE(Storage::WriteTextQuietly(foreign, "foreign"));
      ASSERT_TRUE(Storage::Rename(foreign, file));
    }
    middle.Open();
    BackgroundWriter::Flush();
    EXPECT_EQ(Storage::ReadText(file).value_or("(none)"), "three");
    const std::optional<std::string> previous = Storage::ReadText(Storage::PreviousPathFor(file));
    EXPECT_EQ(previous.value_or("(none)"), c.previous);
  }
}

TEST_F(BackgroundWriterTest, ARemovalTakesTheFileAndItsPreviousGenerationInItsTurn) {
  ASSERT_TRUE(Storage::WriteText("gone.json", "zero"));
  ASSERT_TRUE(Storage::WriteText("gone.json", "one"));
  ASSERT_TRUE(Storage::Exists(Storage::PreviousPathFor("gone.json")));
  Gate gate;
  std::atomic<bool> started = false;
  BackgroundWriter::HandOver("gone.json", [&] {
    started = true;
    gate.WaitOpen();
    return std::string("two");
  });
  while (!started) std::this_thread::yield();
  // Waiting behind the write: a newer write, then the removal that drops it.
  BackgroundWriter::HandOver("gone.json", [] { return std::string("dropped"); });
  std::optional<bool> removed;
  BackgroundWriter::HandOverRemoval("gone.json", [&](bool ok) { removed = ok; });
  gate.Open();
  BackgroundWriter::Flush();
  EXPECT_EQ(removed, std::optional<bool>(true));
  EXPECT_FALSE(Storage::Exists("gone.json"));
  EXPECT_FALSE(Storage::Exists(Storage::PreviousPathFor("gone.json")));
  EXPECT_EQ(Storage::failingFiles(), 0u);
  // A write after it makes a new file, with no previous generation from before.
  BackgroundWriter::HandOver("gone.json", [] { return std::string("again"); });
  BackgroundWriter::Flush();
  EXPECT_EQ(Storage::ReadText("gone.json").value_or(""), "again");
  EXPECT_FALSE(Storage::Exists(Storage::PreviousPathFor("gone.json")));
}

}  // namespace
}  // namespace vd
