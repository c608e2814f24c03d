// What a long secular run tells the console while it goes: how many of its
// items are done (steps, blocks of the grid), and when a notice must stand
// on a line of its own. The programs draw a progress line from it; tests and
// other callers take the silent default.
#pragma once

namespace secular {

class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // The count begins: `total` items.
  virtual void start(long total) { (void)total; }
  // `done` items are finished.
  virtual void advance(long done) { (void)done; }
  // A notice is about to be written on standard error.
  virtual void clear() {}
};

}  // namespace secular
