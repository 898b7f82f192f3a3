#include <gtest/gtest.h>

#include <string>

#include "failing_jpeg_memory.h"
#include "image/image_writers.h"
#include "image_fixture.h"
#include "support/failing_new.h"

namespace {

using Writer = int (*)(const char*, const RasterImage*);
int Jpeg90(const char* path, const RasterImage* image) { return WriteJpeg(path, image, 90); }

const struct {
  const char* name;
  Writer write;
} kWriters[] = {{"BMP", &WriteBmp}, {"PNG", &WritePng}, {"JPEG", &Jpeg90}};

// Every allocation through operator new fails in turn: each failure is a
// failed save that keeps the old file, leaves no temporary file and keeps the
// caller's buffer.
TEST(ImageWriterMemoryFaults, EveryFailedAllocationIsAFailedSave) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    TestPicture picture(64, 48);
    const std::string path = dir.Write("old.img", "previous picture");
    long allocations = 0;
    for (long n = 1;; ++n) {
      FailingNew::FailAllocation(n);
      const int result = w.write(path.c_str(), &picture.image);
      if (!FailingNew::Disarm()) {
        EXPECT_EQ(result, 1);  // with every allocation granted, the picture is written
        break;
      }
      allocations = n;
      EXPECT_EQ(result, 0) << "allocation " << n;
      EXPECT_EQ(ReadFileBytes(path), "previous picture") << "allocation " << n;
      EXPECT_EQ(dir.EntryCount(), 1) << "allocation " << n;
      EXPECT_NE(picture.image.pixels, nullptr);
    }
    EXPECT_GT(allocations, 0);  // the seam was in use
  }
}

TEST(ImageWriterMemoryFaults, SaveRasterImageReleasesTheBufferWhateverFails) {
  for (const char* name : {"shot.bmp", "shot.png", "shot.jpg", "shot.gif"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string written = dir.File(name == std::string("shot.gif") ? "shot.png" : name);
    dir.Write(written.substr(dir.Path().size() + 1), "previous picture");
    for (long n = 1;; ++n) {
      TestPicture picture(64, 48);
      std::string path = dir.File(name);
      FailingNew::FailAllocation(n);
      const int result = SaveRasterImage(&picture.image, path);
      const bool reached = FailingNew::Disarm();
      EXPECT_EQ(picture.image.pixels, nullptr) << "allocation " << n;
      if (!reached) {
        EXPECT_EQ(result, 1);
        EXPECT_NE(ReadFileBytes(written), "previous picture");
        break;
      }
      EXPECT_EQ(result, 0) << "allocation " << n;
      EXPECT_EQ(ReadFileBytes(written), "previous picture") << "allocation " << n;
      EXPECT_EQ(dir.EntryCount(), 1) << "allocation " << n;
    }
  }
}

// libjpeg reports exhausted memory through its error handler, from the very
// first allocation, made while the compressor is being created.
TEST(ImageWriterMemoryFaults, JpegLibraryAllocationsFailCleanly) {
  TempDir dir;
  TestPicture picture(64, 48);
  const std::string path = dir.Write("old.jpg", "previous picture");
  long failures = 0;
  for (long n = 1;; ++n) {
    FailingJpegMemory::FailAllocation(n);
    const int result = WriteJpeg(path.c_str(), &picture.image, 90);
    if (!FailingJpegMemory::Disarm()) {
      EXPECT_EQ(result, 1);
      break;
    }
    ++failures;
    EXPECT_EQ(result, 0) << "allocation " << n;
    EXPECT_EQ(ReadFileBytes(path), "previous picture") << "allocation " << n;
    EXPECT_EQ(dir.EntryCount(), 1) << "allocation " << n;
  }
  EXPECT_GT(failures, 1) << "the library's allocations did not go through the stand-in";
}

}  // namespace
