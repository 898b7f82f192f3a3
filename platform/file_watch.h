#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ketmo {

// What tells one version of a file from another: the file a name leads to
// (links followed), its length and the time its content was last written. A
// rename changes none of them: a file moved away and back is the same.
struct FileStamp {
  bool exists = false;
  // Only a regular file can be read again: a pipe would wait for a writer.
  bool regular = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;

  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

// Follows one file by its name through what happens in its folder, so that a
// file saved by renaming a new one over it, deleted and made again, or moved
// away and back is still followed (a watch on the file itself would end with
// its first replacement). A name that is a link is followed in the folder of
// the file it leads to as well.
//
// `stirred` runs at every change of the file; `settled` once it has stopped
// changing for the settle time and no writer that changed it holds it open
// (a writer that keeps it open without writing is waited for a few seconds at
// most). Both run on the thread the watch lives on, from its event loop.
class FileWatch : public QObject {
 public:
  FileWatch(std::function<void()> stirred, std::function<void()> settled);
  ~FileWatch() override;
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Follows the file at `path` (which need not exist yet) instead of the one
  // followed until now; false when its folder cannot be watched.
  bool Follow(const std::string& path);
  void Stop();
  const std::string& Path() const { return m_path; }
  // Whether a writer that changed the file may still hold it open: false
  // once it has closed it, or a whole file has been renamed into its place.
  bool WriterOpen() const { return m_writerOpen; }
  // The same, but still true once the wait for the writer has run out and
  // the file has settled with the writer holding it: a file read then may be
  // half written, and the writer's close, which ends it, is a change.
  bool WriterHolds() const { return m_writerHolds; }

  // How long a change must rest before `settled` (about 200 ms).
  static int SettleMilliseconds();

  // One event of the kernel about a name in a watched folder (internal to the watch).
  void TakeEvent(uint32_t mask);
  // The folder of an entry went away or was moved (internal to the watch).
  void LoseFolder();

 private:
  struct Entry {
    int watch = -1;
    std::string name;
  };
  bool WatchEntries();
  void DropEntries();
  void Quiet();

  std::function<void()> m_stirred;
  std::function<void()> m_settled;
  std::string m_path;
  std::vector<Entry> m_entries;
  std::vector<std::string> m_watchedPaths;
  bool m_writerOpen = false;
  bool m_writerHolds = false;
  int64_t m_lastChangeMs = 0;
  QTimer m_quiet;
  // Watches the folders again while one of them is missing.
  QTimer m_rewatch;

  friend class FolderWatches;
};

}  // namespace ketmo
