// The commands of the command line: conversion, information and rendering.
#include "app/command_line_commands.h"

#include <GL/gl.h>

#include <QApplication>
#include <chrono>
#include <cstdio>

#include "image/image_writers.h"
#include "image/raster_image.h"
#include "mesh/mesh_writers.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "platform/headless_gl.h"
#include "platform/path_parts.h"
#include "res/strings.h"
#include "view/ketmo_view.h"

namespace ketmo {

namespace {

// Reads by the rules of Open: VRML for a ".wrl" name, STL for any other.
bool ReadMesh(const std::string& path, MeshModel& model) {
  const int result = HasExtension(path, {".wrl"}) ? ReadVrml(path.c_str(), model) : ReadStl(path.c_str(), model);
  if (result == 0) return true;
  FreeMesh(model);
  std::fprintf(stderr, "%s %s\n", text::kLoadFailed, path.c_str());
  return false;
}

int ReportUnwritable(const std::string& path) {
  std::fprintf(stderr, "%s %s\n", text::kCannotCreateFile, path.c_str());
  return kExitUnwritable;
}

}  // namespace

int ReportUsage(const std::string& message) {
  std::fprintf(stderr, "ketmo: %s\nTry 'ketmo --help'.\n", message.c_str());
  return kExitUsage;
}

int ConvertMeshes(const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [in, out] : pairs) {
    if (!HasExtension(out, {".stl", ".wrl"})) return ReportUsage("cannot write " + out + ": the name must end in .stl or .wrl");
  }
  int status = kExitSuccess;
  for (const auto& [in, out] : pairs) {
    MeshModel model;
    if (!ReadMesh(in, model)) {
      if (status == kExitSuccess) status = kExitUnreadable;
      continue;
    }
    const int written = HasExtension(out, {".stl"}) ? WriteStlAscii(out.c_str(), model) : WriteVrml(out.c_str(), model);
    if (written != 0) {
      ReportUnwritable(out);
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
  const auto start = std::chrono::steady_clock::now();
  if (!ReadMesh(path, model)) return kExitUnreadable;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (model.nodeCount > 0) ComputeBounds(model);
  std::printf("file: %s\nnodes: %d\nelements: %d\n", path.c_str(), model.nodeCount, model.elementCount);
  std::printf("bounds: %.9g %.9g %.9g to %.9g %.9g %.9g\n", model.minX, model.minY, model.minZ, model.maxX, model.maxY,
              model.maxZ);
  std::printf("read in: %.3f s\n", seconds);
  FreeMesh(model);
  return kExitSuccess;
}

int RenderMesh(const RenderRequest& request, int argc, char** argv) {
  if (!HasExtension(request.output, {".png", ".jpg", ".jpeg", ".bmp"})) {
    return ReportUsage("cannot write " + request.output + ": the name must end in .png, .jpg, .jpeg or .bmp");
  }
  MeshModel model;
  if (!ReadMesh(request.input, model)) return kExitUnreadable;

  // The view is a widget: it needs an application, which the offscreen
  // platform gives without a display. It is never shown; the drawing goes to
  // a display-free context of its own.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Standard error carries the command's own messages only, not the
  // framework's remarks on the display-free platform.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  QApplication application(argc, argv);
  HeadlessGlContext context;
  if (!context.Create(request.width, request.height)) {
    FreeMesh(model);
    std::fprintf(stderr, "ketmo: no OpenGL context without a display: %s\n", context.Error().c_str());
    return ReportUnwritable(request.output);
  }
  CKetmoView view;
  view.m_displayMode = request.mode;
  view.m_faceColor = request.face;
  view.m_wireColor = request.wire;
  view.m_backColor = request.back;
  view.SetMesh(model);  // bounds; the drawing below builds the rest
  view.BuildPickList();
  view.InitRenderState();
  view.SetViewport(request.width, request.height);
  view.BuildViewLists();
  view.DrawScene();
  glFinish();

  RasterImage image;
  if (CreateRasterImage(&image, request.width, request.height) == 0) return ReportUnwritable(request.output);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, request.width, request.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
  std::string path = request.output;
  if (SaveRasterImage(&image, path) == 0) return ReportUnwritable(path);
  return kExitSuccess;
}

}  // namespace ketmo
