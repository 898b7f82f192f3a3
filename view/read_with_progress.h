#pragma once

#include <functional>

#include "mesh/read_observer.h"

namespace ketmo {

// A read of a mesh file, given the observer to report to.
using MeshRead = std::function<int(ReadObserver* observer)>;

// Runs a read on a worker thread while the windows keep painting. A read that
// lasts longer than about half a second shows its progress in the status bar's
// message pane, and Escape asks it to stop. Input to the windows is held back
// until the read ends, so that nothing changes the work areas meanwhile; an
// out-of-memory message raised by the read is shown when it has ended. Returns
// the reader's result (kReadCancelled after Escape).
int ReadWithProgress(const MeshRead& read);

// Tests: the wait before the progress shows (a negative value restores the
// default), and a step the worker takes, with the read's observer, before it reads.
void SetProgressDelayForTesting(int milliseconds);
void SetBeforeReadForTesting(std::function<void(ReadObserver&)> step);

}  // namespace ketmo
