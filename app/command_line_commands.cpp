// The commands of the command line: conversion, information and rendering.
// Their messages are one English line each on standard error, naming the file
// and the reason.
#include "app/command_line_commands.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/headless_application.h"
#include "image/image_writers.h"
#include "image/raster_image.h"
#include "mesh/mesh_writers.h"
#include "mesh/mesh_formats.h"
#include "platform/headless_gl.h"
#include "platform/path_parts.h"
#include "platform/same_file.h"
#include "res/strings.h"
#include "view/ketmo_view.h"

namespace ketmo {

namespace {

bool g_ranOutOfMemory = false;

// Why a file the reader refused cannot be read: what the file system says
// of it, else what the reader made of its contents.
std::string WhyUnreadable(const std::string& path, const MeshFormat* format, const MeshReadReport& report) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  // Without O_NONBLOCK, opening a FIFO whose writer has gone would wait for another.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  if (g_ranOutOfMemory) return "not enough memory for its mesh";
  if (!report.problem.empty()) return report.problem;
  return format ? format->unreadable : "not a mesh file that Ketmo reads";
}

// Why a file could not be written, given errno right after the failure:
// what the file system says of the folder and the name first.
std::string WhyUnwritable(const std::string& path, int error) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return "it is a folder";
  const std::string folder = SplitPath(path).directory;
  const std::string where = folder.empty() ? "." : folder;
  if (stat(where.c_str(), &status) != 0) return "its folder " + where + ": " + std::strerror(errno);
  if (!S_ISDIR(status.st_mode)) return where + " is not a folder";
  if (access(where.c_str(), W_OK) != 0) return "its folder " + where + ": " + std::strerror(errno);
  if (error == EDOM) return "a coordinate is not a finite number, which this format cannot hold";
  return error != 0 ? std::strerror(error) : "the write failed";
}

// Stops a read whose file declares more elements than the budget, before the
// reader takes storage for them; the reader then returns as if stopped.
class ElementBudget : public ReadObserver {
 public:
  explicit ElementBudget(uint64_t most) : m_most(most) {}
  bool Continue(double) override { return true; }
  bool Admits(const DeclaredSize& size) override {
    if (size.elements <= m_most) return true;
    m_refused = size.elements;
    return false;
  }
  // The elements of the mesh refused; 0 when none was.
  uint64_t Refused() const { return m_refused; }

 private:
  uint64_t m_most;
  uint64_t m_refused = 0;
};

// A fixed oblique direction: turned 30 degrees about the vertical axis, then
// tipped 25 degrees towards the viewer, so that neither a flat part lying in
// a coordinate plane nor a part standing up is seen edge-on.
void TurnForThumbnail(CKetmoView& view) {
  const float yaw = -30.0f * float(M_PI) / 180.0f, pitch = 25.0f * float(M_PI) / 180.0f;
  const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // Rx(pitch) * Ry(yaw), column-major as the view keeps it.
  const float turn[16] = {cy,      sp * sy, -cp * sy, 0,  //
                          0,       cp,      sp,       0,  //
                          sy,      -sp * cy, cp * cy, 0,  //
                          0,       0,       0,        1};
  std::copy(turn, turn + 16, view.m_rotation);
}

}  // namespace

bool ReadMeshReporting(const std::string& path, MeshModel& model, MeshReadReport* report, uint64_t mostElements) {
  g_ranOutOfMemory = false;
  const MeshMessageHandler previous = SetOutOfMemoryHandler([](const char*) { g_ranOutOfMemory = true; });
  MeshReadReport own;
  if (!report) report = &own;
  const MeshFormat* format = nullptr;
  ElementBudget budget(mostElements);
  const int result = ReadMeshFile(path.c_str(), model, mostElements == UINT64_MAX ? nullptr : &budget, report, &format);
  SetOutOfMemoryHandler(previous);
  if (result == 0) return true;
  FreeMesh(model);
  if (budget.Refused() > 0) {
    std::fprintf(stderr, "ketmo: cannot read %s: %llu elements, more than the %llu of --max-elements\n", path.c_str(),
                 (unsigned long long)budget.Refused(), (unsigned long long)mostElements);
    return false;
  }
  std::fprintf(stderr, "ketmo: cannot read %s: %s\n", path.c_str(), WhyUnreadable(path, format, *report).c_str());
  return false;
}

// The endings the writers take: ".stl, .wrl, ... or .3mf".
std::string WritableEndings() {
  std::vector<std::string> endings;
  for (const MeshFormat& format : MeshFormats()) {
    if (format.write) endings.emplace_back(format.endings.front());
  }
  std::string text;
  for (size_t i = 0; i < endings.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == endings.size() ? " or " : ", ") + endings[i];
  }
  return text;
}

int ReportUnwritable(const std::string& path, int error) {
  std::fprintf(stderr, "ketmo: cannot write %s: %s\n", path.c_str(), WhyUnwritable(path, error).c_str());
  return kExitUnwritable;
}

int RefuseWritingOverInput(const std::string& input, const std::string& output) {
  if (!NameTheSameFile(input, output)) return kExitSuccess;
  std::fprintf(stderr, "ketmo: cannot write %s: it is the input file %s\n", output.c_str(), input.c_str());
  return kExitUsage;
}

int ReportUsage(const std::string& message) {
  std::fprintf(stderr,
               "ketmo: %s\n"
               "Usage: ketmo [FILE...] | --convert IN OUT... | --render IN OUT [options] | --thumbnail IN OUT SIZE\n"
               "       | --info IN | --check IN [--json] | --repair IN OUT [options]\n"
               "Try 'ketmo --help'.\n",
               message.c_str());
  return kExitUsage;
}

int ConvertMeshes(const std::vector<std::pair<std::string, std::string>>& pairs, bool binary) {
  for (const auto& [in, out] : pairs) {
    const MeshFormat* format = FormatOfName(out);
    if (!format || !format->write) {
      return ReportUsage("cannot write " + out + ": the name must end in " + WritableEndings());
    }
    // Written over, the input would lose for good what the mesh does not keep.
    if (const int refused = RefuseWritingOverInput(in, out); refused != kExitSuccess) return refused;
  }
  int status = kExitSuccess;
  for (const auto& [in, out] : pairs) {
    MeshModel model;
    if (!ReadMeshReporting(in, model)) {
      if (status == kExitSuccess) status = kExitUnreadable;
      continue;
    }
    errno = 0;
    const MeshFormat& format = *FormatOfName(out);
    const int written = binary && format.writeBinary ? format.writeBinary(out.c_str(), model)
                                                     : format.write(out.c_str(), model);
    if (written != 0) {
      ReportUnwritable(out, errno);
      if (status == kExitSuccess) status = kExitUnwritable;
    } else {
      std::printf("%s -> %s: %d nodes, %d elements\n", in.c_str(), out.c_str(), model.nodeCount, model.elementCount);
    }
    FreeMesh(model);
  }
  return status;
}

int PrintMeshInfo(const std::string& path) {
  MeshModel model;
  MeshReadReport report;
  const auto start = std::chrono::steady_clock::now();
  if (!ReadMeshReporting(path, model, &report)) return kExitUnreadable;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (model.nodeCount > 0) ComputeBounds(model);
  std::printf("file: %s\nnodes: %d\nelements: %d\n", path.c_str(), model.nodeCount, model.elementCount);
  std::printf("bounds: %.9g %.9g %.9g to %.9g %.9g %.9g\n", model.minX, model.minY, model.minZ, model.maxX, model.maxY,
              model.maxZ);
  if (model.unit != LengthUnit::kNone) {
    std::printf("unit: %s\n", UnitName(model.unit));
  } else {
    std::printf("unit: none declared (millimetres when written as 3MF)\n");
  }
  if (report.skippedFaces > 0) std::printf("skipped faces: %lld (fewer than three corners)\n", (long long)report.skippedFaces);
  std::printf("read in: %.3f s\n", seconds);
  FreeMesh(model);
  return kExitSuccess;
}

int WriteThumbnail(const std::string& input, const std::string& output, int size, const ThumbnailLimits& limits) {
  // A file manager asks for every file it shows: a huge one is refused at
  // once rather than read.
  struct stat status;
  if (stat(input.c_str(), &status) == 0 && S_ISREG(status.st_mode) && uint64_t(status.st_size) > limits.bytes) {
    std::fprintf(stderr, "ketmo: cannot read %s: %llu bytes, more than the %llu of --max-bytes\n", input.c_str(),
                 (unsigned long long)status.st_size, (unsigned long long)limits.bytes);
    return kExitUnreadable;
  }
  RenderRequest request;
  request.input = input;
  request.output = output;
  request.width = request.height = size;
  request.mode = FacesOneSided;
  request.fit = true;
  request.thumbnail = true;
  request.mostElements = limits.elements;
  return RenderMesh(request);
}

int RenderMesh(const RenderRequest& request) {
  if (!request.thumbnail && !HasExtension(request.output, {".png", ".jpg", ".jpeg", ".bmp"})) {
    return ReportUsage("cannot write " + request.output + ": the name must end in .png, .jpg, .jpeg or .bmp");
  }
  MeshModel model;
  if (!ReadMeshReporting(request.input, model, nullptr, request.mostElements)) return kExitUnreadable;
  // A file manager keeps whatever it is given as the file's picture: an empty
  // one would stand for the file until it changes.
  if (request.thumbnail && model.elementCount == 0) {
    std::fprintf(stderr, "ketmo: cannot read %s: holds no elements\n", request.input.c_str());
    FreeMesh(model);
    return kExitUnreadable;
  }

  const HeadlessApplication application;
  HeadlessGlContext context;
  if (!context.Create(request.width, request.height)) {
    FreeMesh(model);
    std::fprintf(stderr, "ketmo: cannot write %s: no OpenGL context without a display: %s\n", request.output.c_str(),
                 context.Error().c_str());
    return kExitUnwritable;
  }
  CKetmoView view;
  view.m_displayMode = request.mode;
  view.m_faceColor = request.face;
  view.m_wireColor = request.wire;
  view.m_backColor = request.back;
  view.SetMesh(model);  // bounds; the drawing below builds the rest
  view.BuildPickList();
  if (request.thumbnail) TurnForThumbnail(view);
  if (request.fit) view.FitToPicture(request.width, request.height);
  view.InitRenderState();
  if (request.thumbnail) glClearColor(0, 0, 0, 0);  // what no face covers stays transparent
  view.SetViewport(request.width, request.height);
  view.BuildViewLists();
  view.DrawScene();
  glFinish();

  RasterImage image;
  if (CreateRasterImage(&image, request.width, request.height) == 0) {
    std::fprintf(stderr, "ketmo: cannot write %s: not enough memory for a picture of %d x %d\n",
                 request.output.c_str(), request.width, request.height);
    return kExitUnwritable;
  }
  if (request.thumbnail) image.channels = 4;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, request.width, request.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
  std::string path = request.output;
  errno = 0;
  // A thumbnail is PNG whatever its name (a file manager names it as it likes).
  const int written = request.thumbnail ? WritePng(path.c_str(), &image) : SaveRasterImage(&image, path);
  const int error = errno;
  FreeRasterImage(&image);
  if (written == 0) return ReportUnwritable(path, error);
  return kExitSuccess;
}

}  // namespace ketmo
