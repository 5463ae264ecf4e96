#include "platform/background_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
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
  BackgroundWriter::MakeText make;
  BackgroundWriter::Done done;
};

struct Outcome {
  Storage::PreparedWrite write;
  ReplaceOutcome result;
  BackgroundWriter::Done done;
};

Outcome Run(Job& job) {
  Outcome out{std::move(job.write), {}, std::move(job.done)};
  try {
    const std::string text = job.make();
    out.result = Storage::WritePrepared(out.write, text);
  } catch (const std::exception& e) {
    out.result.reason = out.write.fullPath + ": " + e.what();
  }
  return out;
}

// A write handed over before the outcomes of the last ones of its file
// reached the main thread took the trust of a file those replaced: the file
// there now is the one the worker wrote last, which is as good. Outcomes
// reach the main thread once a frame, so a few identities back suffice.
struct LastWritten {
  std::deque<FileIdentity> replaced;
  FileIdentity written;
};
constexpr size_t kIdentitiesKept = 8;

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
    std::map<std::string, LastWritten> last;  // by full path; the worker's own
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stop || !queue.empty(); });
      if (queue.empty()) return;  // stopping, and nothing left
      Job job = std::move(queue.front());
      queue.pop_front();
      busy = true;
      lock.unlock();
      const FileIdentity prepared = job.write.previousGood;
      const auto before = last.find(job.write.fullPath);
      if (before != last.end() && prepared.valid()) {
        const LastWritten& l = before->second;
        if (std::find(l.replaced.begin(), l.replaced.end(), prepared) != l.replaced.end())
          job.write.previousGood = l.written;
      }
      Outcome out = Run(job);
      if (out.result.ok) {
        LastWritten& l = last[out.write.fullPath];
        for (const FileIdentity& id : {prepared, l.written})
          if (id.valid()) l.replaced.push_back(id);
        while (l.replaced.size() > kIdentitiesKept) l.replaced.pop_front();
        l.written = out.result.written;
      } else {
        last.erase(out.write.fullPath);
      }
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

void Deliver(std::vector<Outcome>& outcomes) {
  for (Outcome& o : outcomes) {
    Storage::RecordWrite(o.write, o.result);
    if (o.done) o.done(o.result.ok);
  }
}

}  // namespace

void BackgroundWriter::HandOver(std::string_view path, MakeText make, Done done) {
  WriterState& w = W();
  Job job{Storage::PrepareWrite(path), std::move(make), std::move(done)};
  if (!w.threaded) {
    std::vector<Outcome> one;
    one.push_back(Run(job));
    Deliver(one);
    return;
  }
  {
    std::lock_guard lock(w.mutex);
    bool merged = false;
    for (Job& waiting : w.queue)
      if (waiting.write.fullPath == job.write.fullPath) {
        waiting = std::move(job);
        ++w.replaced;
        merged = true;
        break;
      }
    if (!merged) w.queue.push_back(std::move(job));
    if (!w.worker.joinable()) w.worker = std::thread([&w] { w.Work(); });
  }
  w.wake.notify_one();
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
  Deliver(outcomes);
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
