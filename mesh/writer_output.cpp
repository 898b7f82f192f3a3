/*
 * Gathers a writer's output in one buffer and passes it to the file in blocks of about 1 MiB. Text
 * is formatted straight into the room Reserve gives, and Commit takes the returned end as the new
 * fill level. Finish comes last, since it flushes what is still buffered.
 */
#include "mesh/writer_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstring>
#include <new>

namespace ketmo {

BlockSink::BlockSink(SafeFileWriter& file) : m_file(file), m_buffer(kBlock + kReserve) {}

void BlockSink::Append(std::string_view text) {
  while (!text.empty()) {
    // Reserve promises no more than kReserve bytes at a time, so a text of 10000 bytes goes in as
    // 4096, 4096 and 1808.
    const size_t piece = std::min(text.size(), kReserve);
    Commit(PutText(Reserve(), text.substr(0, piece)));
    text.remove_prefix(piece);
  }
}

void BlockSink::Flush() {
  m_file.Write(m_buffer.data(), m_used);
  m_used = 0;
}

int BlockSink::Finish() {
  Flush();
  return m_file.Commit() ? 0 : 1;
}

char* PutText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* FormatShortest(char* out, double value) {
  // No terminating null is written; the returned end alone marks the text's length.
  return std::to_chars(out, out + kMaxShortestText, value).ptr;
}

char* FormatIndex(char* out, int64_t value) { return std::to_chars(out, out + 24, value).ptr; }

int FailingOnExhaustedMemory(int (*write)(const char*, const MeshModel&), const char* path, const MeshModel& model) {
  try {
    return write(path, model);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 1;
  }
}

int FailingOnNonFinite(int (*write)(const char*, const MeshModel&), const char* path, const MeshModel& model) {
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    const MeshNode& node = model.nodes[i];
    if (!(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z))) {
      errno = EDOM;
      return 1;
    }
  }
  return FailingOnExhaustedMemory(write, path, model);
}

}  // namespace ketmo
