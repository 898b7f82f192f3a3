#pragma once

namespace ketmo {

// Sets the allocator up for large meshes; the first call in main, before any
// thread starts. The allocator reads its settings only when a process starts,
// so the program starts itself once more (same process, same arguments) with
// them in GLIBC_TUNABLES, and then gives back the environment it was started
// with, so that programs it starts do not inherit them:
// - freed memory is kept for reuse (see KeepFreedMemoryForReuse);
// - the heap grows in huge pages where the system offers them on request,
//   which takes a large mesh's display lists in with a fraction of the page
//   faults.
// If the restart is not possible it carries on with KeepFreedMemoryForReuse.
// Started by StartProgramWithAllocatorSettings, it does not restart.
void StartWithAllocatorSettings(char** argv);

// Starts `program` in place of this process with the same settings, for a
// launcher that loads none of the libraries the program loads, so that they
// are loaded once; returns only when the program cannot be started.
void StartProgramWithAllocatorSettings(const char* program, char** argv);

// Keeps the memory that the software renderer frees after every frame inside
// the process for the next one, instead of handing it back to the system and
// taking it again page by page (which makes frames of a large mesh two to
// four times slower).
void KeepFreedMemoryForReuse();

// Hands the free memory the allocator keeps back to the system: for when a
// large piece of work has ended (a work area closed), so that what was kept
// for the next frame does not stay with the process.
void GiveFreedMemoryBack();

}  // namespace ketmo
