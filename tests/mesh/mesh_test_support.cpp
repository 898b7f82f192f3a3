/*
 * Records out-of-memory messages for tests and prints models as OBJ text. The handler is a plain
 * function without an object, so the count and last message are shared by the whole file: a new
 * recorder clears them for any other still alive, and nested recorders must end in reverse order
 * to restore the right handler.
 */
#include "mesh_test_support.h"

#include "mesh/number_text.h"
#include <gtest/gtest.h>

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
