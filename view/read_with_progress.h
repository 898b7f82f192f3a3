#pragma once

#include <functional>
#include <memory>

#include "mesh/read_observer.h"

namespace ketmo {

// A read of a mesh file, given the observer to report to.
using MeshRead = std::function<int(ReadObserver* observer)>;

// A read running on a worker thread while the windows keep painting. Input to
// the windows is held back from its start until it has been finished, so that
// nothing changes the work areas meanwhile; Escape asks it to stop.
class BackgroundRead {
 public:
  explicit BackgroundRead(MeshRead read);
  // A read never finished is asked to stop and waited for.
  ~BackgroundRead();
  BackgroundRead(const BackgroundRead&) = delete;
  BackgroundRead& operator=(const BackgroundRead&) = delete;

  // Waits for the read on the window thread. Once it has taken about half a
  // second from here, its progress shows in the status bar's message pane. An
  // out-of-memory message raised by the read is shown when it has ended.
  // Returns the reader's result (kReadCancelled after Escape); call it once.
  int Finish();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Whether a BackgroundRead holds the input back now.
bool ReadHoldsInput();
// The wait before a read's progress shows, in milliseconds, and the step
// tests have a read take first: for the reads that hold nothing back too.
int ProgressDelayMilliseconds();
void TakeStepBeforeRead(ReadObserver& observer);

// A BackgroundRead started and finished at once.
int ReadWithProgress(const MeshRead& read);

// Tests: the wait before the progress shows (a negative value restores the
// default), and a step the worker takes, with the read's observer, before it reads.
void SetProgressDelayForTesting(int milliseconds);
void SetBeforeReadForTesting(std::function<void(ReadObserver&)> step);

}  // namespace ketmo
