#include "platform/gl_driver_preload.h"

#include <dlfcn.h>
#include <unistd.h>

#include <thread>

namespace ketmo {

void PreloadOpenGLDriver() {
  // Every Mesa driver of a release is one file under several names; the
  // software one is always there. Loaded again by Mesa, it is the same library.
  static const char kDriver[] = KETMO_DRI_DIR "/swrast_dri.so";
  if (access(kDriver, R_OK) != 0) return;
  try {
    std::thread([] {
      // Kept loaded for the life of the process, as Mesa keeps it.
      dlopen(kDriver, RTLD_NOW | RTLD_LOCAL);
    }).detach();
  } catch (...) {
    // No thread: the context loads the driver itself.
  }
}

}  // namespace ketmo
