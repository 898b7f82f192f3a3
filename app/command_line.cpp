// The command line: its options, their checks and the dispatch to the
// conversion, information and rendering commands.
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>

#include "app/command_line_commands.h"
#include "res/strings.h"

namespace ketmo {

namespace {

int UsageError(const QString& message) { return ReportUsage(message.toStdString()); }

// An integer option within [low, high], or the usage error.
bool IntegerOption(const QCommandLineParser& parser, const QString& name, int low, int high, int& value) {
  if (!parser.isSet(name)) return true;
  bool ok = false;
  const int given = parser.value(name).toInt(&ok);
  if (!ok || given < low || given > high) return false;
  value = given;
  return true;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("ketmo"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(text::kAppTitle));
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Ketmo: a viewer and light editor for triangle and quadrilateral meshes (STL, VRML).\n"
      "Without an option it opens the desktop program, each FILE in a work area of its own.\n\n"
      "  ketmo --convert IN OUT [IN OUT ...]   write IN as OUT (.stl ASCII STL, .wrl VRML 2.0)\n"
      "  ketmo --render IN OUT [options]       draw IN as a new work area shows it (.png, .jpg, .bmp)\n"
      "  ketmo --info IN                       print counts, bounds and reading time\n\n"
      "IN is read as VRML when its name ends in .wrl, otherwise as STL (ASCII or binary).\n"
      "Exit status: 0 success, 1 a file could not be read, 2 usage error, 3 a file could not be written."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOptions({
      {"convert", "Convert each pair of files IN OUT."},
      {"render", "Render IN into the picture OUT."},
      {"info", "Print what IN holds."},
      {"size", "Picture size for --render (default 800x600).", "WxH"},
      {"mode", "Display mode for --render: 0 faces, 1 faces + wireframe (default), 2 two-sided faces, "
               "3 two-sided + wireframe, 4 wireframe.", "0..4"},
      {"face", "Face colour for --render (default 6, blue).", "0..8"},
      {"wire", "Wireframe colour for --render (default 5, light blue).", "0..8"},
      {"back", "Background colour for --render (default 0, white). Colours: 0 white, 1 red, 2 purple, "
               "3 yellow, 4 green, 5 light blue, 6 blue, 7 grey, 8 black.", "0..8"},
  });
  parser.addPositionalArgument("files", "The files of the command.", "[FILE...]");
  if (!parser.parse(arguments)) return UsageError(parser.errorText());
  if (parser.isSet("help")) {
    // The help names the program as it was started, which it takes from the application.
    QCoreApplication application(argc, argv);
    std::fputs(qPrintable(parser.helpText()), stdout);
    return kExitSuccess;
  }
  if (parser.isSet("version")) {
    std::printf("%s\n", text::kAppTitle);
    return kExitSuccess;
  }

  const QStringList files = parser.positionalArguments();
  const int commands = int(parser.isSet("convert")) + int(parser.isSet("render")) + int(parser.isSet("info"));
  if (commands != 1) return UsageError(QStringLiteral("give one of --convert, --render and --info"));
  if (!parser.isSet("render")) {
    for (const char* renderOnly : {"size", "mode", "face", "wire", "back"}) {
      if (parser.isSet(renderOnly)) return UsageError(QStringLiteral("--%1 belongs to --render").arg(renderOnly));
    }
  }

  if (parser.isSet("convert")) {
    if (files.isEmpty() || files.size() % 2 != 0) return UsageError(QStringLiteral("--convert takes pairs IN OUT"));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (qsizetype i = 0; i < files.size(); i += 2) pairs.emplace_back(files[i].toStdString(), files[i + 1].toStdString());
    return ConvertMeshes(pairs);
  }
  if (parser.isSet("info")) {
    if (files.size() != 1) return UsageError(QStringLiteral("--info takes one file"));
    return PrintMeshInfo(files[0].toStdString());
  }

  if (files.size() != 2) return UsageError(QStringLiteral("--render takes IN and OUT"));
  RenderRequest request;
  request.input = files[0].toStdString();
  request.output = files[1].toStdString();
  if (parser.isSet("size")) {
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(parser.value("size"));
    request.width = size.hasMatch() ? size.captured(1).toInt() : 0;
    request.height = size.hasMatch() ? size.captured(2).toInt() : 0;
    if (request.width < 1 || request.height < 1 || request.width > 16384 || request.height > 16384) {
      return UsageError(QStringLiteral("--size wants WxH, each from 1 to 16384"));
    }
  }
  if (!IntegerOption(parser, "mode", 0, 4, request.mode)) return UsageError(QStringLiteral("--mode wants 0 to 4"));
  if (!IntegerOption(parser, "face", 0, 8, request.face) || !IntegerOption(parser, "wire", 0, 8, request.wire) ||
      !IntegerOption(parser, "back", 0, 8, request.back)) {
    return UsageError(QStringLiteral("colours are 0 to 8"));
  }
  return RenderMesh(request, argc, argv);
}

}  // namespace ketmo
