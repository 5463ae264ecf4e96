#include "platform/background_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <stdexcept>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine_context_internal.h"
#include "platform/storage.h"

namespace vd {
namespace {

struct Job {
  Storage::PreparedWrite write;
  BackgroundWriter::MakeText make;  // empty: a removal
  BackgroundWriter::Done done;
  // Outcomes of this file the main thread had recorded when it prepared
  // the job: its trusted identity is as new as they are.
  uint64_t recordedBefore = 0;
  bool remove() const { return !make; }
};

struct Outcome {
  Storage::PreparedWrite write;
  ReplaceOutcome result;
  BackgroundWriter::Done done;
  bool removal = false;
};

Outcome Run(Job& job) {
  Outcome out{std::move(job.write), {}, std::move(job.done), job.remove()};
  if (out.removal) {
    out.result = Storage::RemoveFile(out.write.fullPath);
    return out;
  }
  try {
    const std::string text = job.make();
    out.result = Storage::WritePrepared(out.write, text);
  } catch (const std::exception& e) {
    out.result.reason = out.write.fullPath + ": " + e.what();
  }
  return out;
}

// What the worker's own outcomes of one file left on disk, for a job whose
// trust was taken before the main thread had heard of all of them.
struct FileOnDisk {
  uint64_t outcomes = 0;  // jobs of this file run
  FileIdentity identity;  // the file the last of them left there (invalid: none, or unknown)
};

struct WriterState : engine_detail::SourcePart {
  bool threaded = false;
  std::mutex mutex;
  std::condition_variable wake;  // the worker: a job, or the stop
  std::condition_variable idle;  // Flush: the queue ran dry
  std::deque<Job> queue;
  std::vector<Outcome> finished;
  bool busy = false;  // the worker holds a job out of the queue
  bool stop = false;
  size_t replaced = 0;
  std::thread worker;
  // The main thread's count of the outcomes it recorded, by full path,
  // since the worker started (it counts the same outcomes as they happen).
  std::map<std::string, uint64_t> recorded;

  ~WriterState() override { Stop(); }
  void BeforeReset() override {
    BackgroundWriter::Flush();
    Stop();
  }

  void Stop() {
    if (!worker.joinable()) return;
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    worker.join();
    stop = false;
  }

  void Work() {
    std::map<std::string, FileOnDisk> onDisk;  // by full path; the worker's own
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stop || !queue.empty(); });
      if (queue.empty()) return;  // stopping, and nothing left
      Job job = std::move(queue.front());
      queue.pop_front();
      busy = true;
      lock.unlock();
      FileOnDisk& file = onDisk[job.write.fullPath];
      // An outcome the main thread had not heard of when it prepared the
      // job changed the file after its trust was taken: the file there is
      // the one that outcome left, which the worker knows.
      if (file.outcomes > job.recordedBefore) job.write.previousGood = file.identity;
      const FileIdentity before = job.write.previousGood;
      Outcome out = Run(job);
      ++file.outcomes;
      // A failed write leaves the file as it was.
      file.identity = out.removal ? FileIdentity{} : out.result.ok ? out.result.written : before;
      lock.lock();
      finished.push_back(std::move(out));
      busy = false;
      if (queue.empty()) idle.notify_all();
    }
  }
};

WriterState& W() {
  return engine_detail::PartOf<WriterState>(engine_detail::Ctx().backgroundWriter);
}

void Deliver(std::vector<Outcome>& outcomes, WriterState* counted) {
  for (Outcome& o : outcomes) {
    if (counted) ++counted->recorded[o.write.fullPath];
    if (o.removal) Storage::RecordRemoval(o.write, o.result);
    else Storage::RecordWrite(o.write, o.result);
    if (o.done) o.done(o.result.ok);
  }
}

void Queue(Job job) {
  WriterState& w = W();
  if (!w.threaded) {
    std::vector<Outcome> one;
    one.push_back(Run(job));
    Deliver(one, nullptr);
    return;
  }
  {
    std::lock_guard lock(w.mutex);
    if (!w.worker.joinable()) {
      // A new worker has heard of nothing yet: every earlier outcome was
      // delivered before the last one stopped.
      w.recorded.clear();
      w.worker = std::thread([&w] { w.Work(); });
    }
    const auto seen = w.recorded.find(job.write.fullPath);
    job.recordedBefore = seen == w.recorded.end() ? 0 : seen->second;
    bool merged = false;
    for (Job& waiting : w.queue)
      if (waiting.write.fullPath == job.write.fullPath) {
        waiting = std::move(job);
        ++w.replaced;
        merged = true;
        break;
      }
    if (!merged) w.queue.push_back(std::move(job));
  }
  w.wake.notify_one();
}

}  // namespace

void BackgroundWriter::HandOver(std::string_view path, MakeText make, Done done) {
  // An empty maker marks a removal: a write without one fails as it always did.
  if (!make) make = []() -> std::string { throw std::invalid_argument("no text to write"); };
  Queue(Job{Storage::PrepareWrite(path), std::move(make), std::move(done)});
}

void BackgroundWriter::HandOverRemoval(std::string_view path, Done done) {
  Queue(Job{Storage::PrepareWrite(path), {}, std::move(done)});
}

void BackgroundWriter::Flush() {
  if (!engine_detail::Ctx().backgroundWriter) return;
  WriterState& w = W();
  {
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&w] { return w.queue.empty() && !w.busy; });
  }
  DeliverFinished();
}

void BackgroundWriter::DeliverFinished() {
  if (!engine_detail::Ctx().backgroundWriter) return;
  WriterState& w = W();
  std::vector<Outcome> outcomes;
  {
    std::lock_guard lock(w.mutex);
    if (w.finished.empty()) return;
    outcomes.swap(w.finished);
  }
  // A `done` may hand over a new write: the lock is not held here.
  Deliver(outcomes, &w);
}

void BackgroundWriter::SetThreaded(bool on) {
  WriterState& w = W();
  if (w.threaded && !on) {
    Flush();
    w.Stop();
  }
  w.threaded = on;
}

bool BackgroundWriter::threaded() {
  return engine_detail::Ctx().backgroundWriter && W().threaded;
}

size_t BackgroundWriter::pending() {
  if (!engine_detail::Ctx().backgroundWriter) return 0;
  WriterState& w = W();
  std::lock_guard lock(w.mutex);
  return w.queue.size() + (w.busy ? 1 : 0) + w.finished.size();
}

size_t BackgroundWriter::replaced() {
  if (!engine_detail::Ctx().backgroundWriter) return 0;
  WriterState& w = W();
  std::lock_guard lock(w.mutex);
  return w.replaced;
}

}  // namespace vd
