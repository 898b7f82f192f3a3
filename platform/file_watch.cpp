// Following a file through its folder with inotify. The toolkit's watcher
// cannot tell when a writer closes the file, and a watch on the file itself
// ends with the first save that renames a new file over it; a watch on the
// folder sees every name come and go, and the close after a write.
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

namespace ketmo {
namespace {

constexpr int kSettleMs = 200;
// A writer that changed the file and keeps it open without writing is
// waited for no longer than this.
constexpr int kOpenWriterWaitMs = 3000;
constexpr int kRewatchMs = 500;

constexpr uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}

// The folder and the name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

// The one inotify instance of the process (instances are few per user), and
// which watches follow which names in each watched folder.
class FolderWatches {
 public:
  // Made on first use on the window thread and kept to the end: its notifier
  // must not outlive the application object in a destructor at exit.
  static FolderWatches& Get() {
    static FolderWatches* watches = new FolderWatches;
    return *watches;
  }

  // The watch of the folder, or -1.
  int Add(const std::string& folder, const std::string& name, FileWatch* watch) {
    if (m_fd < 0) return -1;
    const int wd = inotify_add_watch(m_fd, folder.c_str(), kFolderEvents);
    if (wd < 0) return -1;
    m_users[wd].push_back({watch, name});
    return wd;
  }

  void Remove(int wd, FileWatch* watch) {
    auto found = m_users.find(wd);
    if (found == m_users.end()) return;
    std::vector<User>& users = found->second;
    const auto gone = std::find_if(users.begin(), users.end(), [watch](const User& u) { return u.watch == watch; });
    if (gone != users.end()) users.erase(gone);
    if (users.empty()) {
      m_users.erase(found);
      inotify_rm_watch(m_fd, wd);
    }
  }

 private:
  struct User {
    FileWatch* watch;
    std::string name;
  };

  FolderWatches() {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
  }

  void ReadEvents() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t length = read(m_fd, buffer, sizeof buffer);
      if (length <= 0) return;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        Dispatch(*event);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  }

  void Dispatch(const inotify_event& event) {
    // The callbacks may add and remove watches: first who, then each still there.
    std::vector<std::pair<FileWatch*, bool>> called;  // the watch, and whether its folder went
    if (event.mask & IN_Q_OVERFLOW) {
      for (const auto& [wd, users] : m_users) {
        for (const User& user : users) called.push_back({user.watch, false});
      }
    } else if (auto found = m_users.find(event.wd); found != m_users.end()) {
      const bool folderGone = event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED);
      if (event.mask & IN_IGNORED) {
        // The kernel has dropped the watch itself.
        for (const User& user : found->second) called.push_back({user.watch, true});
        m_users.erase(found);
      } else {
        const std::string name = event.len > 0 ? std::string(event.name) : std::string();
        for (const User& user : found->second) {
          if (folderGone || user.name == name) called.push_back({user.watch, folderGone});
        }
      }
    }
    for (const auto& [watch, folderGone] : called) {
      if (!Watching(watch)) continue;
      if (folderGone) {
        watch->LoseFolder();
      } else {
        watch->TakeEvent(event.mask);
      }
    }
  }

  bool Watching(const FileWatch* watch) const {
    for (const auto& [wd, users] : m_users) {
      for (const User& user : users) {
        if (user.watch == watch) return true;
      }
    }
    return false;
  }

  int m_fd = -1;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::map<int, std::vector<User>> m_users;
};

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return stamp;
  stamp.exists = true;
  stamp.regular = S_ISREG(status.st_mode);
  stamp.device = uint64_t(status.st_dev);
  stamp.inode = uint64_t(status.st_ino);
  stamp.size = int64_t(status.st_size);
  stamp.modifiedNs = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return stamp;
}

FileWatch::FileWatch(std::function<void()> stirred, std::function<void()> settled)
    : m_stirred(std::move(stirred)), m_settled(std::move(settled)) {
  m_quiet.setSingleShot(true);
  connect(&m_quiet, &QTimer::timeout, this, [this] { Quiet(); });
  m_rewatch.setInterval(kRewatchMs);
  connect(&m_rewatch, &QTimer::timeout, this, [this] {
    if (!WatchEntries()) return;
    m_rewatch.stop();
    TakeEvent(IN_ATTRIB);  // the file may have come back with its folder
  });
}

FileWatch::~FileWatch() { Stop(); }

int FileWatch::SettleMilliseconds() { return kSettleMs; }

bool FileWatch::Follow(const std::string& path) {
  Stop();
  m_path = Absolute(path);
  if (WatchEntries()) return true;
  m_rewatch.start();
  return false;
}

void FileWatch::Stop() {
  DropEntries();
  m_quiet.stop();
  m_rewatch.stop();
  m_writerOpen = m_writerHolds = false;
  m_path.clear();
}

bool FileWatch::WatchEntries() {
  if (m_path.empty()) return false;
  std::vector<std::string> paths{m_path};
  // A link: the file it leads to changes in its own folder.
  if (char* resolved = realpath(m_path.c_str(), nullptr)) {
    if (m_path != resolved) paths.push_back(resolved);
    free(resolved);
  }
  if (paths == m_watchedPaths && !m_entries.empty()) return true;
  DropEntries();
  for (const std::string& path : paths) {
    const auto [folder, name] = Split(path);
    const int wd = FolderWatches::Get().Add(folder, name, this);
    if (wd < 0) {
      DropEntries();
      return false;
    }
    m_entries.push_back({wd, name});
  }
  m_watchedPaths = paths;
  return true;
}

void FileWatch::DropEntries() {
  for (const Entry& entry : m_entries) FolderWatches::Get().Remove(entry.watch, this);
  m_entries.clear();
  m_watchedPaths.clear();
}

void FileWatch::TakeEvent(uint32_t mask) {
  if (mask & (IN_MODIFY | IN_CREATE)) m_writerOpen = m_writerHolds = true;
  if (mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE)) m_writerOpen = m_writerHolds = false;
  m_lastChangeMs = NowMs();
  m_quiet.start(kSettleMs);
  if (m_stirred) m_stirred();
}

void FileWatch::LoseFolder() {
  DropEntries();
  m_rewatch.start();
  m_writerOpen = m_writerHolds = false;
  m_lastChangeMs = NowMs();
  m_quiet.start(kSettleMs);
  if (m_stirred) m_stirred();
}

void FileWatch::Quiet() {
  const int64_t waited = NowMs() - m_lastChangeMs;
  if (m_writerOpen && waited < kOpenWriterWaitMs) {
    m_quiet.start(int(kOpenWriterWaitMs - waited));
    return;
  }
  m_writerOpen = false;
  // A link may lead elsewhere now.
  if (!m_entries.empty()) WatchEntries();
  if (m_settled) m_settled();
}

}  // namespace ketmo
