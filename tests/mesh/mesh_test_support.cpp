#include "mesh_test_support.h"

#include "mesh/number_text.h"
#include <gtest/gtest.h>
#include <zip.h>

namespace {
int g_count = 0;
std::string g_last;
void Record(const char* text) {
  ++g_count;
  g_last = text;
}
}  // namespace

OutOfMemoryRecorder::OutOfMemoryRecorder() : m_previous(SetOutOfMemoryHandler(&Record)) {
  g_count = 0;
  g_last.clear();
}
OutOfMemoryRecorder::~OutOfMemoryRecorder() { SetOutOfMemoryHandler(m_previous); }
int OutOfMemoryRecorder::Count() const { return g_count; }
std::string OutOfMemoryRecorder::Last() const { return g_last; }

std::string ObjText(const MeshModel& model) {
  std::string text;
  char number[ketmo::kMaxExpText];
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    text += "v";
    for (double value : {model.nodes[i].x, model.nodes[i].y, model.nodes[i].z}) {
      text += ' ';
      text.append(number, ketmo::FormatExpRoundTrip(number, value));
    }
    text += '\n';
  }
  for (int32_t e = 0; e < model.elementCount; ++e) {
    text += "f";
    for (int c = 0; c < model.elements[e].cornerCount; ++c) text += ' ' + std::to_string(model.elements[e].indices[c] + 1);
    text += '\n';
  }
  return text;
}

std::string WriteZip(const std::string& path, const ZipParts& parts, bool store) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr) << path;
  if (!archive) return path;
  for (const auto& [name, bytes] : parts) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    EXPECT_GE(index, 0) << name;
    if (store && index >= 0) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
  }
  EXPECT_EQ(zip_close(archive), 0) << path;
  return path;
}
