#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mesh/mesh_model.h"
#include "platform/safe_file_writer.h"

// Pieces shared by the writers of the added formats: output gathered in large
// blocks for the safe file writer, numbers as their shortest exact text, and
// exhausted memory turned into a failed save.

namespace ketmo {

// The name the writers give as the program that wrote a file.
inline constexpr std::string_view kWriterName = "Ketmo";

// Collects the records of a file and hands them to the file in large blocks.
class BlockSink {
 public:
  static constexpr size_t kBlock = size_t{1} << 20;
  static constexpr size_t kReserve = 4096;  // more than any single record needs

  explicit BlockSink(SafeFileWriter& file);

  // Room for at least kReserve more bytes.
  char* Reserve() {
    if (m_used > kBlock) Flush();
    return m_buffer.data() + m_used;
  }
  void Commit(char* end) { m_used = size_t(end - m_buffer.data()); }
  void Append(std::string_view text);
  void Flush();
  // Writes what is left, then closes the file and puts it in place: 0 when all
  // of it succeeded, 1 otherwise (the old file stays).
  int Finish();

 private:
  SafeFileWriter& m_file;
  std::vector<char> m_buffer;
  size_t m_used = 0;
};

char* PutText(char* out, std::string_view text);

// The shortest decimal text that reads back (ParseDouble, strtod) to the
// identical double: "1", "0.1", "0.30000000000000004", "1e+300", "-0".
// Infinity and NaN as "inf", "-inf" and "nan". Independent of the locale.
inline constexpr size_t kMaxShortestText = 32;
char* FormatShortest(char* out, double value);
// A non-negative index or count in decimal.
char* FormatIndex(char* out, int64_t value);

// Runs a writer so that running out of memory is one more failed save (errno
// ENOMEM): the buffers and the temporary file go with the unwinding.
int FailingOnExhaustedMemory(int (*write)(const char*, const MeshModel&), const char* path, const MeshModel& model);

// The same for a format that holds only finite numbers, as the readers of
// PLY, OFF and 3MF take them: a model with an infinite or undefined
// coordinate is refused before anything is written (errno EDOM).
int FailingOnNonFinite(int (*write)(const char*, const MeshModel&), const char* path, const MeshModel& model);

}  // namespace ketmo
