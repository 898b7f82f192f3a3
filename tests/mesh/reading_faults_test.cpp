#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

#include "mesh/mesh_writers.h"
#include "mesh/obj_reader.h"
#include "mesh/off_reader.h"
#include "mesh/ply_reader.h"
#include "mesh/parallel_chunks.h"
#include "mesh/read_only_file.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "mesh_test_support.h"

namespace {

using Reader = int (*)(const char*, MeshModel&);
int Stl(const char* path, MeshModel& model) { return ReadStl(path, model); }
int Vrml(const char* path, MeshModel& model) { return ReadVrml(path, model); }
int Obj(const char* path, MeshModel& model) { return ReadObj(path, model); }
int Ply(const char* path, MeshModel& model) { return ReadPly(path, model); }
int Off(const char* path, MeshModel& model) { return ReadOff(path, model); }

const struct {
  const char* name;
  Reader read;
} kReaders[] = {{"STL", &Stl}, {"ASCII STL", &ReadStlAscii}, {"binary STL", &ReadStlBinary}, {"VRML", &Vrml},
                {"OBJ", &Obj}, {"PLY", &Ply}, {"OFF", &Off}};

bool IsEmpty(const MeshModel& model) { return model.nodeCount == 0 && model.elementCount == 0; }

// A model of `count` separate triangles.
void MakeTriangles(MeshModel& model, int32_t count) {
  ASSERT_EQ(AllocateMesh(model, 3 * count, count), 0);
  model.nodeCount = 3 * count;
  model.elementCount = count;
  for (int32_t e = 0; e < count; ++e) {
    model.nodes[3 * e] = {double(e), 0, 0};
    model.nodes[3 * e + 1] = {double(e) + 1, 0, 0};
    model.nodes[3 * e + 2] = {double(e), 1, 0.5};
    model.elements[e] = {{3 * e, 3 * e + 1, 3 * e + 2, 0}, 3};
  }
}

// A binary STL of `count` facets; the normal and the coordinates are all zero.
std::string BinaryStl(uint32_t count) {
  std::string bytes(80, ' ');
  for (int shift = 0; shift < 32; shift += 8) bytes += char(count >> shift);
  bytes += std::string(size_t(count) * 50, '\0');
  return bytes;
}

TEST(ReadingFaults, ReadOnlyFileReadsRegularFilesInPlaceAndStreamsIntoMemory) {
  TempDir dir;
  EXPECT_FALSE(ketmo::ReadOnlyFile(dir.Path().c_str()).IsOpen());
  EXPECT_FALSE(ketmo::ReadOnlyFile(dir.File("absent.stl").c_str()).IsOpen());

  const ketmo::ReadOnlyFile file(dir.Write("ten.stl", "0123456789").c_str());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Size(), 10u);
  EXPECT_EQ(fcntl(file.Descriptor(), F_GETFL) & O_NONBLOCK, 0);  // reads wait for their bytes
  char bytes[8] = {};
  EXPECT_TRUE(file.ReadAt(2, bytes, 8));
  EXPECT_EQ(std::string(bytes, 8), "23456789");
  EXPECT_FALSE(file.ReadAt(4, bytes, 8));   // runs past the end
  EXPECT_FALSE(file.ReadAt(10, bytes, 1));  // starts at the end

  // A pipe whose writer has finished, named as a shell's <(...) names it.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "0123456789", 10), 10);
  close(ends[1]);
  const ketmo::ReadOnlyFile piped(("/dev/fd/" + std::to_string(ends[0])).c_str());
  close(ends[0]);
  ASSERT_TRUE(piped.IsOpen());
  EXPECT_EQ(piped.Size(), 10u);
  EXPECT_TRUE(piped.ReadAt(2, bytes, 8));
  EXPECT_EQ(std::string(bytes, 8), "23456789");

  const ketmo::ReadOnlyFile nothing("/dev/null");
  ASSERT_TRUE(nothing.IsOpen());
  EXPECT_EQ(nothing.Size(), 0u);
}

// Runs `body` in a child process with an alarm, so that a read that waits for
// ever ends the child instead of holding up the tests; true when the child
// returned true.
template <typename Body>
bool InChild(Body body) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    alarm(60);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes the bytes into the FIFO from another process, after a pause (the
// reader must wait for its writer) and in small pieces with pauses between.
pid_t WriteSlowlyInto(const std::string& fifo, const std::string& bytes) {
  const pid_t writer = fork();
  if (writer == 0) {
    usleep(200000);
    const int fd = open(fifo.c_str(), O_WRONLY);
    for (size_t at = 0; fd >= 0 && at < bytes.size(); at += 1000) {
      const size_t piece = std::min<size_t>(1000, bytes.size() - at);
      if (write(fd, bytes.data() + at, piece) != ssize_t(piece)) _exit(1);
      if (at % 20000 == 0) usleep(10000);
    }
    _exit(fd >= 0 ? 0 : 1);
  }
  return writer;
}

bool SameMesh(const MeshModel& a, const MeshModel& b) {
  if (a.nodeCount != b.nodeCount || a.elementCount != b.elementCount) return false;
  for (int32_t i = 0; i < a.nodeCount; ++i) {
    if (a.nodes[i].x != b.nodes[i].x || a.nodes[i].y != b.nodes[i].y || a.nodes[i].z != b.nodes[i].z) return false;
  }
  for (int32_t e = 0; e < a.elementCount; ++e) {
    if (std::memcmp(&a.elements[e], &b.elements[e], sizeof(MeshElement)) != 0) return false;
  }
  return true;
}

TEST(ReadingFaults, AMeshFromAFifoReadsAsFromItsFile) {
  TempDir dir;
  ScopedModel source;
  MakeTriangles(source.model, 3000);
  const std::string ascii = dir.File("part.stl"), vrml = dir.File("part.wrl"), binary = dir.File("binary.stl");
  const std::string obj = dir.Write("part.obj", ObjText(source.model));
  ASSERT_EQ(WriteStlAscii(ascii.c_str(), source.model), 0);
  ASSERT_EQ(WriteVrml(vrml.c_str(), source.model), 0);
  std::string binaryBytes(80, ' ');
  binaryBytes += std::string("\x02\0\0\0", 4);  // two facets
  for (int facet = 0; facet < 2; ++facet) {
    const float values[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, float(facet), 1, 0};
    binaryBytes.append(reinterpret_cast<const char*>(values), sizeof values);
    binaryBytes += std::string(2, '\0');
  }
  dir.Write("binary.stl", binaryBytes);
  // A binary PLY and an OFF file of the same triangles.
  std::string plyBytes = "ply\nformat binary_big_endian 1.0\nelement vertex " + std::to_string(source.model.nodeCount) +
                         "\nproperty double x\nproperty double y\nproperty double z\nelement face " +
                         std::to_string(source.model.elementCount) + "\nproperty list uchar uint vertex_indices\nend_header\n";
  std::string offBytes = "OFF\n" + std::to_string(source.model.nodeCount) + " " +
                         std::to_string(source.model.elementCount) + " 0\n";
  auto bigEndian = [&](const void* value, size_t size) {
    std::string bytes(static_cast<const char*>(value), size);
    plyBytes.append(bytes.rbegin(), bytes.rend());
  };
  for (int32_t n = 0; n < source.model.nodeCount; ++n) {
    for (double v : {source.model.nodes[n].x, source.model.nodes[n].y, source.model.nodes[n].z}) {
      bigEndian(&v, 8);
      offBytes += std::to_string(v) + " ";
    }
    offBytes += "\n";
  }
  for (int32_t e = 0; e < source.model.elementCount; ++e) {
    plyBytes += '\3';
    offBytes += "3";
    for (int c = 0; c < 3; ++c) {
      bigEndian(&source.model.elements[e].indices[c], 4);
      offBytes += " " + std::to_string(source.model.elements[e].indices[c]);
    }
    offBytes += "\n";
  }
  const std::string ply = dir.Write("part.ply", plyBytes), off = dir.Write("part.off", offBytes);

  const struct {
    const char* name;
    Reader read;
    std::string file;
  } cases[] = {{"STL", &Stl, ascii},           {"ASCII STL", &ReadStlAscii, ascii}, {"STL", &Stl, binary},
               {"binary STL", &ReadStlBinary, binary}, {"VRML", &Vrml, vrml}, {"OBJ", &Obj, obj},
               {"PLY", &Ply, ply}, {"OFF", &Off, off}};
  for (const auto& c : cases) {
    ScopedModel fromFile;
    ASSERT_EQ(c.read(c.file.c_str(), fromFile.model), 0) << c.name;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = WriteSlowlyInto(fifo, ReadFileBytes(c.file));
    EXPECT_TRUE(InChild([&] {
      ScopedModel fromFifo;
      return c.read(fifo.c_str(), fromFifo.model) == 0 && SameMesh(fromFifo.model, fromFile.model);
    })) << c.name << " from " << c.file;
    int status = 0;
    waitpid(writer, &status, 0);
    unlink(fifo.c_str());
  }
}

// Stops the read after a number of calls.
class StopAfter : public ReadObserver {
 public:
  explicit StopAfter(int calls) : m_left(calls) {}
  bool Continue(double) override { return --m_left > 0; }

 private:
  std::atomic<int> m_left;
};

TEST(ReadingFaults, AStreamWithoutEndOrWithoutWriterCanBeStoppedAndFoldersFail) {
  TempDir dir;
  const std::string fifo = dir.File("waiting.stl");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    EXPECT_TRUE(InChild([&] {
      StopAfter observer(20);
      MeshModel model;
      return ReadStl(path.c_str(), model, &observer) == kReadCancelled && IsEmpty(model);
    })) << path;
  }
  // A device that ends at once reads as an empty file does; a folder does not open.
  const std::string empty = dir.Write("empty", "");
  for (const auto& r : kReaders) {
    MeshModel model;
    const int emptyResult = r.read(empty.c_str(), model);
    EXPECT_NE(emptyResult, 0) << r.name;
    EXPECT_EQ(r.read("/dev/null", model), emptyResult) << r.name;
    EXPECT_TRUE(IsEmpty(model));
    EXPECT_EQ(r.read(dir.Path().c_str(), model), 1) << r.name;
    EXPECT_TRUE(IsEmpty(model));
  }
}

// Cuts the file to half its size when the reader first reports progress, as
// when another program truncates it while it is read.
class Truncator : public ReadObserver {
 public:
  explicit Truncator(std::string path) : m_path(std::move(path)) {}
  bool Continue(double) override {
    if (!m_done.exchange(true)) {
      struct stat info {};
      stat(m_path.c_str(), &info);
      m_truncated = truncate(m_path.c_str(), info.st_size / 2) == 0;
    }
    return true;
  }
  bool Truncated() const { return m_truncated; }

 private:
  std::string m_path;
  std::atomic<bool> m_done{false};
  std::atomic<bool> m_truncated{false};
};

// Reads the file with an observer that cuts it short at the first progress
// report; the reader's result and the model it leaves.
int ReadCutShort(const std::string& path, bool vrml, MeshModel& model) {
  Truncator truncator(path);
  const int result = vrml ? ReadVrml(path.c_str(), model, &truncator) : ReadStl(path.c_str(), model, &truncator);
  EXPECT_TRUE(truncator.Truncated());
  return result;
}

class FileCutShort : public ::testing::Test {
 protected:
  // Small chunks, so that progress is reported long before the end.
  void SetUp() override {
    ketmo::SetTextChunkBytesForTesting(8192);
    MakeTriangles(m_triangles.model, 3000);
  }
  void TearDown() override { ketmo::SetTextChunkBytesForTesting(0); }
  TempDir m_dir;
  ScopedModel m_triangles;
};

TEST_F(FileCutShort, BinaryStlAndVrmlFailCleanly) {
  const std::string vrml = m_dir.File("mesh.wrl");
  ASSERT_EQ(WriteVrml(vrml.c_str(), m_triangles.model), 0);
  const std::string binary = m_dir.Write("binary.stl", BinaryStl(3000));
  for (const bool isVrml : {false, true}) {
    SCOPED_TRACE(isVrml ? vrml : binary);
    ScopedModel read;
    EXPECT_EQ(ReadCutShort(isVrml ? vrml : binary, isVrml, read.model), 1);
    EXPECT_TRUE(IsEmpty(read.model));
  }
}

// The text passes take input that ends before the size the file had when it
// was opened for a failed read, not for the end of the file.
TEST_F(FileCutShort, AsciiStlFailsCleanly) {
  const std::string text = m_dir.File("text.stl");
  ASSERT_EQ(WriteStlAscii(text.c_str(), m_triangles.model), 0);
  ScopedModel read;
  EXPECT_EQ(ReadCutShort(text, false, read.model), 1);
  EXPECT_TRUE(IsEmpty(read.model));
}

// Names as users give them: written and read back through both formats; a
// name longer than a folder allows fails cleanly on both sides.
TEST(ReadingFaults, NamesOfEveryKindSaveAndReadOrFailCleanly) {
  TempDir dir;
  ScopedModel triangles;
  MakeTriangles(triangles.model, 4);
  const std::string names[] = {
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D",  // Japanese characters
      "with  spaces ",
      "-leading-dash",
      "--",
      std::string(250, 'x'),
  };
  for (const std::string& name : names) {
    for (const bool vrml : {false, true}) {
      const std::string path = dir.File(name + (vrml ? ".wrl" : ".stl"));
      SCOPED_TRACE(path);
      ASSERT_EQ(vrml ? WriteVrml(path.c_str(), triangles.model) : WriteStlAscii(path.c_str(), triangles.model), 0);
      ScopedModel read;
      ASSERT_EQ(vrml ? ReadVrml(path.c_str(), read.model) : ReadStl(path.c_str(), read.model), 0);
      EXPECT_EQ(read.model.elementCount, 4);
    }
  }
  EXPECT_EQ(dir.EntryCount(), 2 * int(std::size(names)));

  const std::string tooLong = dir.File(std::string(256, 'y') + ".stl");
  EXPECT_EQ(WriteStlAscii(tooLong.c_str(), triangles.model), 1);
  EXPECT_EQ(WriteVrml(tooLong.c_str(), triangles.model), 1);
  for (const auto& r : kReaders) {
    ScopedModel read;
    EXPECT_EQ(r.read(tooLong.c_str(), read.model), 1) << r.name;
    EXPECT_TRUE(IsEmpty(read.model)) << r.name;
  }
  EXPECT_EQ(dir.EntryCount(), 2 * int(std::size(names)));
}

}  // namespace
