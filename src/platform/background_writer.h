// Whole files written off the main thread: the main thread hands over what
// to write, a worker builds the text, writes and flushes it to disk through
// Storage's atomic write, and the outcome comes back to the main thread.
//
// The main thread never waits for the disk: a write handed over while an
// older one of the same file still waits its turn takes that one's place
// (the older one's outcome is never delivered), so a slow disk costs
// writes, never frames. Flush waits for every write handed over so far:
// at quit and when the app goes to the background, where the saves must be
// on disk before the handler returns; any part of the game may call it.
//
// Only the text maker runs on the worker, and it may read only what it
// holds (a copy taken on the main thread): never an engine object or a
// manager. Every outcome (Storage::RecordWrite's log line and counts, and
// the caller's `done`) is delivered on the main thread, by Flush or by
// DeliverFinished, which the engine calls once a frame.
//
// Each write keeps the previous generation of the file it replaces when
// that file is the one the game last wrote or accepted. The main thread
// knows that file only once the outcome of its last write has come back; a
// write handed over before then takes the worker's own word for what its
// last write of that file left on disk.
//
// The app runs the worker (SetThreaded(true) at start-up); without it, as
// in the tests, a write happens within HandOver, outcome included, in the
// order the calls were made.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vd {

class BackgroundWriter {
 public:
  using MakeText = std::function<std::string()>;
  using Done = std::function<void(bool ok)>;

  // Queues the write of `path` (relative to the data folder, or absolute).
  static void HandOver(std::string_view path, MakeText make, Done done = {});
  // Queues the removal of `path` and its previous generation, in its turn
  // among the writes: a write of it still waiting is dropped, and a later
  // write makes the file again.
  static void HandOverRemoval(std::string_view path, Done done = {});
  // Waits until every write handed over is on disk or has failed, then
  // delivers the outcomes.
  static void Flush();
  // Delivers the outcomes of the writes finished so far (main thread).
  static void DeliverFinished();

  static void SetThreaded(bool on);
  static bool threaded();
  // Writes handed over and not yet delivered.
  static size_t pending();
  // Writes that a newer one of the same file replaced before they started.
  static size_t replaced();
};

}  // namespace vd
