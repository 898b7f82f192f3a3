/*
 * Checks how RealDesktop looks up the command for text/html, using small trees of mimeapps.list,
 * mimeinfo.cache and .desktop files in a temporary folder. The fixture saves the XDG variables,
 * points them into that folder and puts them back afterwards. Each table case empties the folder,
 * writes its own files, then builds a new RealDesktop and compares both the returned flag and the
 * command string.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/real_desktop.h"

namespace {

// The desktop's folders moved into a fresh tree for one test, given back after it.
class HtmlHandlerTest : public ::testing::Test {
 protected:
  // TearDown restores only these names, so a variable that a test changes must be listed here.
  static constexpr const char* kVariables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                               "XDG_CURRENT_DESKTOP"};

  void SetUp() override {
    // A failure here leaves saved empty, so TearDown, which still runs, changes nothing.
    ASSERT_TRUE(root.isValid());
    // Saved before the first qputenv, or the test's own paths would be put back. nullopt marks a
    // variable that was not set, which TearDown removes instead of leaving it empty.
    for (const char* name : kVariables) {
      saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    qputenv("XDG_CONFIG_HOME", Path("config"));
    qputenv("XDG_CONFIG_DIRS", Path("etc"));
    qputenv("XDG_DATA_HOME", Path("data"));
    qputenv("XDG_DATA_DIRS", Path("share"));
    qunsetenv("XDG_CURRENT_DESKTOP");
  }

  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        qputenv(name, *value);
      } else {
        qunsetenv(name);
      }
    }
  }

  QByteArray Path(const char* relative) const { return QFile::encodeName(root.filePath(relative)); }

  // Creates the parent folders, so a case may name a nested path. A failed assertion ends only
  // this helper; the calling test goes on with the failure recorded.
  void Write(const QString& relative, const QString& content) {
    const QString path = root.filePath(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
  }

  QTemporaryDir root;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

// The second Exec belongs to another group: a reader that ignored group headings could return the
// --private line.
const QString kBrowser = QStringLiteral(
    "[Desktop Entry]\nType=Application\nName=Browser\nExec=browser --new %u\n"
    "[Desktop Action private]\nExec=browser --private %u\n");
// The blanks around the equals sign must not reach the command, which is expected as "other %U".
const QString kOther = QStringLiteral("[Desktop Entry]\nType=Application\nExec = other %U\n");

TEST_F(HtmlHandlerTest, TheDesktopsDefaultApplicationGivesItsExecLine) {
  const struct {
    const char* name;
    // Value for XDG_CURRENT_DESKTOP. X-Test:GNOME is a list of two names, and the first selects
    // x-test-mimeapps.list, in lower case.
    const char* desktop;
    std::vector<std::pair<QString, QString>> files;
    std::optional<std::string> command;
  } cases[] = {
      {"user's default, first installed one of the list",
       "",
       {{"config/mimeapps.list", "[Default Applications]\ntext/html=gone.desktop;browser.desktop;\n"},
        {"share/applications/browser.desktop", kBrowser},
        {"share/applications/other.desktop", kOther}},
       "browser --new %u"},
      {"the current desktop's list before the common one, the user's before the system's",
       "X-Test:GNOME",
       {{"config/mimeapps.list", "[Default Applications]\ntext/html=browser.desktop\n"},
        {"config/x-test-mimeapps.list", "[Default Applications]\ntext/html=other.desktop\n"},
        {"etc/x-test-mimeapps.list", "[Default Applications]\ntext/html=browser.desktop\n"},
        {"share/applications/browser.desktop", kBrowser},
        {"share/applications/other.desktop", kOther}},
       "other %U"},
      {"an id naming a vendor folder, escapes resolved",
       "",
       {{"etc/mimeapps.list", "[Added Associations]\ntext/plain=other.desktop\ntext/html=vendor-web.desktop\n"},
        {"share/applications/vendor/web.desktop", "[Desktop Entry]\nExec=\"/opt/My\\sWeb/web\" \"%u\"\n"}},
       "\"/opt/My Web/web\" \"%u\""},
      {"the applications' cache when no list names one",
       "",
       {{"share/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=other.desktop;browser.desktop;\n"},
        {"share/applications/browser.desktop", kBrowser},
        {"share/applications/other.desktop", kOther}},
       "other %U"},
      {"the user's hidden copy removes the system's",
       "",
       {{"config/mimeapps.list", "[Default Applications]\ntext/html=browser.desktop\n"},
        {"data/applications/browser.desktop", "[Desktop Entry]\nHidden=true\n"},
        {"share/applications/browser.desktop", kBrowser}},
       std::nullopt},
      {"no handler at all", "", {{"share/applications/browser.desktop", kBrowser}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the previous case would otherwise still be found. The root goes too, so it is made
    // again.
    ASSERT_TRUE(QDir(root.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(root.path()));
    qputenv("XDG_CURRENT_DESKTOP", c.desktop);
    for (const auto& [path, content] : c.files) Write(path, content);
    ketmo::RealDesktop desktop;
    // A failed lookup must leave the caller's string as it was.
    std::string command = "untouched";
    EXPECT_EQ(desktop.ReadHtmlHandlerCommand(command), c.command.has_value());
    EXPECT_EQ(command, c.command.value_or("untouched"));
  }
}

}  // namespace
