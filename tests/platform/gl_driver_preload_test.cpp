/*
 * Checks that the preload call brings Mesa's software driver into the process, by polling the
 * dynamic loader until it appears.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/gl_driver_preload.h"

namespace {

constexpr char kDriver[] = KETMO_DRI_DIR "/swrast_dri.so";

bool DriverLoaded() {
  // RTLD_NOLOAD only finds a library already loaded; the handle still adds a reference, which
  // dlclose gives back.
  void* handle = dlopen(kDriver, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

TEST(GlDriverPreload, LoadsMesasDriverOnAHelperThread) {
  if (access(kDriver, R_OK) != 0) GTEST_SKIP() << "no Mesa driver at " << kDriver;
  ASSERT_FALSE(DriverLoaded()) << "nothing in this test program loads it otherwise";
  ketmo::PreloadOpenGLDriver();
  // Waits at most 600 x 100 ms, one minute.
  for (int waited = 0; waited < 600 && !DriverLoaded(); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(DriverLoaded());
}

}  // namespace
