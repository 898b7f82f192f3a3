#pragma once

namespace ketmo {

// Keeps the memory that the software renderer frees after every frame inside
// the process for the next one, instead of handing it back to the system and
// taking it again page by page (which makes frames of a large mesh two to
// four times slower). Called once at the start of a program that shows meshes.
void KeepFreedMemoryForReuse();

}  // namespace ketmo
