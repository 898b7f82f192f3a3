// The command line: the help, the checks of the options' values and the
// dispatch to the conversion, information and rendering commands.
#include "app/command_line.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "app/command_line_commands.h"
#include "res/strings.h"

namespace ketmo {

namespace {

// One string, joined by the compiler from adjacent literals and written with fputs, so a percent
// sign would need no doubling. The ranges it states are repeated as numbers in the checks below
// (16384, 2048, modes to 4, colours to 8, the hole limit of 10000): change both together.
constexpr char kHelp[] =
    "Usage: ketmo [FILE...]\n"
    "       ketmo --convert IN OUT [IN OUT ...] [--binary]\n"
    "       ketmo --render IN OUT [--size WxH] [--fit] [--mode M] [--face C] [--wire C] [--back C]\n"
    "       ketmo --thumbnail IN OUT SIZE [--max-bytes N] [--max-elements N]\n"
    "       ketmo --info IN\n"
    "       ketmo --check IN [--json]\n"
    "       ketmo --repair IN OUT [--max-hole N] [--json] [--binary]\n"
    "       ketmo --help | --version\n"
    "\n"
    "Ketmo: a viewer and light editor for triangle and quadrilateral meshes: it reads STL (ASCII and\n"
    "binary), VRML 2.0, OBJ, PLY (ASCII and binary), OFF and 3MF, and writes each of them.\n"
    "Without an option it opens the desktop program, each FILE in a work area of its own.\n"
    "\n"
    "  --convert IN OUT   write IN as OUT in the format of OUT's ending: .stl ASCII STL, .wrl VRML 2.0,\n"
    "                     .obj OBJ, .ply binary PLY, .off OFF, .3mf 3MF;\n"
    "                     several pairs may follow; an OUT that is its IN is refused\n"
    "  --render IN OUT    draw IN as a new work area shows it and write the picture OUT\n"
    "                     (PNG, JPEG or BMP by its ending: .png, .jpg, .jpeg, .bmp)\n"
    "  --thumbnail IN OUT SIZE\n"
    "                     write a PNG thumbnail of IN for file managers: SIZE x SIZE pixels (16 to 2048),\n"
    "                     the mesh fitted into it, seen from above at an angle, on a transparent\n"
    "                     background; nothing is written for a file that cannot be read or holds no\n"
    "                     element, nor over IN itself\n"
    "  --max-bytes N      with --thumbnail: refuse a file larger than N bytes (default 200000000)\n"
    "  --max-elements N   with --thumbnail: refuse, before reading it, a file that declares more than N\n"
    "                     elements (a PLY or OFF header, a binary STL, what a 3MF build places;\n"
    "                     default 20000000)\n"
    "  --info IN          print the counts, the bounds, the unit and the reading time of IN\n"
    "  --check IN         check IN for open, non-manifold and inconsistent edges (elements facing\n"
    "                     the other way), degenerate, duplicate and crossing elements (elements that\n"
    "                     meet another other than at their shared corners and sides); print the\n"
    "                     counts, the shells, the bounds, the area and the volume (or 'not closed');\n"
    "                     a mesh without elements is a defect ('no elements')\n"
    "  --repair IN OUT    remove the degenerate and duplicate elements of IN, turn its elements to face\n"
    "                     as their neighbours (closed shells outward), close its holes with new\n"
    "                     triangles, and write the result as OUT in the format of OUT's ending; print\n"
    "                     what was done and the check of the result (exit 4 when defects remain)\n"
    "  --max-hole N       with --repair: leave holes of more than N edges open (default 10000)\n"
    "  --json             with --check and --repair: print one JSON object instead\n"
    "  --binary           with --convert and --repair: binary STL for an OUT ending in .stl\n"
    "  -h, --help         print this help\n"
    "  -v, --version      print the version\n"
    "\n"
    "Options of --render:\n"
    "  --size WxH         picture size in pixels, width and height each 1 to 16384 (default 800x600)\n"
    "  --fit              fit the mesh's bounding box into the picture with a small margin\n"
    "                     (without it the picture shows the mesh at the size a new work area shows it)\n"
    "  --mode M           0 faces, 1 faces and wireframe (default), 2 faces lit on both sides,\n"
    "                     3 the same with wireframe, 4 wireframe\n"
    "  --face C           face colour, 0 to 8 (default 6)\n"
    "  --wire C           wireframe colour, 0 to 8 (default 5)\n"
    "  --back C           background colour, 0 to 8 (default 0)\n"
    "                     colours: 0 white, 1 red, 2 purple, 3 yellow, 4 green, 5 light blue, 6 blue,\n"
    "                     7 grey, 8 black\n"
    "Options take their value as '--size 320x240' or '--size=320x240'.\n"
    "\n"
    "IN is read in the format its name's ending names (.stl, .wrl, .obj, .ply, .off, .3mf, in any case);\n"
    "a name with none of these endings is read by its content (PLY, OFF, 3MF and VRML headers), as STL\n"
    "(ASCII or binary) otherwise.\n"
    "A name that is not a regular file (a pipe, /dev/stdin, <(...)) is read into memory first.\n"
    "Every argument that starts with '-' and has more characters must be one of the options above:\n"
    "give a file whose name starts with '-' after '--' (ketmo --info -- -part.stl) or as ./-part.stl;\n"
    "'-' alone is the file named '-' (standard input is /dev/stdin).\n"
    "Exit status: 0 success, 1 a file could not be read, 2 usage error, 3 a file could not be written,\n"
    "4 --check found a defect, or defects remain after --repair.\n";

// A whole decimal number within [low, high].
bool NumberIn(std::string_view text, int low, int high, int& value) {
  // Parsed into a local first, so that value keeps what it held, usually a default, when the text
  // is refused.
  int given = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), given);
  // from_chars skips no blanks, takes no plus sign and stops at the first character that is not a
  // digit, so the end must be compared too: "12px" parses as 12 but leaves "px" and is refused. A
  // number too large for int comes back as an error, not as a wrapped value. With limits 16 and
  // 2048, "2049" parses whole and fails on the upper limit.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || given < low || given > high) {
    return false;
  }
  value = given;
  return true;
}

// A whole decimal number of any size that fits 64 bits.
bool WholeNumber(std::string_view text, uint64_t& value) {
  // Parsing into an unsigned type refuses a minus sign, so "-1" does not turn into a huge limit.
  // Value is written directly: "1e6" stores 1 and then returns false because "e6" is left over, so
  // a caller must not use value after a refusal.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "WxH" with each side within [1, 16384].
bool PictureSize(const std::string& text, int& width, int& height) {
  // Splits at the first lower-case x: "320x240" gives "320" and "240". A second x stays in the
  // height part, so "320x240x2" is refused there as "240x2", and "320X240" has no cross at all.
  const size_t cross = text.find('x');
  if (cross == std::string::npos) return false;
  // For "320x" the cross is the last character and the second part is an empty view, which
  // NumberIn refuses. The width may already be stored when the height fails, so the request is not
  // to be used after false.
  return NumberIn(std::string_view(text).substr(0, cross), 1, 16384, width) &&
         NumberIn(std::string_view(text).substr(cross + 1), 1, 16384, height);
}

// Reads the options of --render into the request; a usage message when one
// is out of its range, else empty.
std::string TakeRenderOptions(const CommandLineRequest& arguments, RenderRequest& request) {
  // Only options that were given are in this map; for the others the request keeps the defaults it
  // was built with.
  const auto& values = arguments.values;
  if (const auto size = values.find("size"); size != values.end()) {
    if (!PictureSize(size->second, request.width, request.height)) {
      return "--size wants WxH, each from 1 to 16384, not '" + size->second + "'";
    }
  }
  // Each row ties an option to its highest value and to the field it fills, so NumberIn writes
  // straight into the request. A further numeric option counted from 0 needs just a row here,
  // besides its place in the help and the argument parsing.
  const struct {
    const char* name;
    int high;
    int* value;
  } numbers[] = {{"mode", 4, &request.mode}, {"face", 8, &request.face}, {"wire", 8, &request.wire},
                 {"back", 8, &request.back}};
  // Stops at the first value out of range, in the order of the table: a mode of 7 gives "--mode
  // wants 0 to 4, not '7'".
  for (const auto& number : numbers) {
    const auto given = values.find(number.name);
    if (given != values.end() && !NumberIn(given->second, 0, number.high, *number.value)) {
      return std::string("--") + number.name + " wants 0 to " + std::to_string(number.high) + ", not '" +
             given->second + "'";
    }
  }
  // A switch without a value, so it comes as a member of its own rather than from the map.
  request.fit = arguments.fit;
  return {};
}

}  // namespace

// Checks the number of files and the option values for each command before handing over to the
// function that does the work, so most usage errors are found before a mesh is read. What that
// function returns becomes the exit status.
int RunCommandLine(const CommandLineRequest& arguments) {
  // An error found while the arguments were parsed comes before the command. ReportUsage prints
  // the message and returns the usage status, so each refusal here is a single return.
  if (!arguments.usageError.empty()) return ReportUsage(arguments.usageError);
  const std::vector<std::string>& files = arguments.files;
  switch (arguments.command) {
    case Command::Help:
      std::fputs(kHelp, stdout);
      return kExitSuccess;
    case Command::Version:
      std::printf("%s\n", text::kAppTitle);
      return kExitSuccess;
    case Command::Convert: {
      // Zero is even, so an empty list needs its own test; three names would leave an IN without
      // its OUT.
      if (files.empty() || files.size() % 2 != 0) return ReportUsage("--convert takes pairs IN OUT");
      std::vector<std::pair<std::string, std::string>> pairs;
      // The even count checked above keeps i + 1 in range: A B C D becomes the pairs (A, B) and
      // (C, D).
      for (size_t i = 0; i < files.size(); i += 2) pairs.emplace_back(files[i], files[i + 1]);
      return ConvertMeshes(pairs, arguments.binary);
    }
    case Command::Thumbnail: {
      if (files.size() != 3) return ReportUsage("--thumbnail takes IN, OUT and SIZE");
      int size = 0;
      // SIZE is a positional argument and arrives as the third file name, so it is parsed here and
      // not looked up among the option values.
      if (!NumberIn(files[2], 16, 2048, size)) {
        return ReportUsage("--thumbnail wants a SIZE from 16 to 2048, not '" + files[2] + "'");
      }
      ThumbnailLimits limits;
      // The rows point into limits, so a given value replaces the default in place and an option
      // left out keeps it.
      const struct {
        const char* name;
        const char* what;
        uint64_t* value;
      } given[] = {{"max-bytes", "bytes", &limits.bytes}, {"max-elements", "elements", &limits.elements}};
      for (const auto& limit : given) {
        const auto value = arguments.values.find(limit.name);
        if (value != arguments.values.end() && !WholeNumber(value->second, *limit.value)) {
          return ReportUsage(std::string("--") + limit.name + " wants a whole number of " + limit.what + ", not '" +
                             value->second + "'");
        }
      }
      // WriteThumbnail and RenderMesh do not compare the two names themselves, so this must come
      // before the call, or the picture would replace the mesh it was drawn from.
      if (const int refused = RefuseWritingOverInput(files[0], files[1]); refused != kExitSuccess) return refused;
      return WriteThumbnail(files[0], files[1], size, limits);
    }
    case Command::Info:
      if (files.size() != 1) return ReportUsage("--info takes one file");
      return PrintMeshInfo(files[0]);
    case Command::Check:
      if (files.size() != 1) return ReportUsage("--check takes one file");
      return CheckMeshFile(files[0], arguments.json);
    case Command::Repair: {
      if (files.size() != 2) return ReportUsage("--repair takes IN and OUT");
      // The default applies when --max-hole is not given, and must match the number in the help.
      int64_t maxHole = 10000;
      if (const auto given = arguments.values.find("max-hole"); given != arguments.values.end()) {
        const std::string& text = given->second;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), maxHole);
        // The type is signed, so "-5" parses and is then refused by the lower limit of 3, the
        // number of sides of a single closing triangle. A refused text may already have changed
        // maxHole, which no longer matters as the command ends here.
        if (error != std::errc() || end != text.data() + text.size() || text.empty() || maxHole < 3) {
          return ReportUsage("--max-hole wants a whole number of edges, 3 or more, not '" + text + "'");
        }
      }
      return RepairMeshFile(files[0], files[1], maxHole, arguments.json, arguments.binary);
    }
    case Command::Render: {
      if (files.size() != 2) return ReportUsage("--render takes IN and OUT");
      RenderRequest request;
      request.input = files[0];
      request.output = files[1];
      // The option values are checked before the files are compared and before the mesh is read,
      // so a mistyped colour is reported at once even for a large IN.
      if (const std::string wrong = TakeRenderOptions(arguments, request); !wrong.empty()) return ReportUsage(wrong);
      if (const int refused = RefuseWritingOverInput(request.input, request.output); refused != kExitSuccess) {
        return refused;
      }
      return RenderMesh(request);
    }
    // Named without a default label, so that a compiler which warns of unhandled enumerators can
    // point out a new command that has no case here. Desktop leaves the switch and ends in the
    // usage error below, since there is nothing to run for it on the command line.
    case Command::Desktop:
      break;
  }
  return ReportUsage("no command given");
}

}  // namespace ketmo
