#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <zip.h>

namespace ketmo {

// The pieces of one open zip entry, in order. A large entry is inflated on a
// thread of its own, a few pieces ahead, while the caller parses the pieces
// already inflated: inflating and parsing XML then take about the time of the
// slower of the two instead of their sum. A small entry, or one read where no
// thread can be started, is inflated piece by piece on the caller's thread.
// Only the pipe touches the entry until it is destroyed.
class InflatePipe {
 public:
  InflatePipe(zip_file_t* file, size_t pieceBytes, bool ahead);
  ~InflatePipe();
  InflatePipe(const InflatePipe&) = delete;
  InflatePipe& operator=(const InflatePipe&) = delete;

  // The next piece: `got` bytes at `data`, 0 at the end, -1 on an error of
  // the entry. The piece stays valid until the next call.
  void Next(const char*& data, int64_t& got);

 private:
  static constexpr int kPieces = 4;
  void Inflate();

  zip_file_t* m_file;
  size_t m_pieceBytes;
  std::unique_ptr<char[]> m_storage;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int64_t m_got[kPieces] = {};
  int m_filled = 0;    // pieces inflated and not yet handed out
  int m_next = 0;      // the piece Next hands out next
  bool m_held = false; // the caller still holds the piece handed out last
  bool m_quit = false; // the caller is done: stop inflating
  bool m_ended = false;
};

}  // namespace ketmo
