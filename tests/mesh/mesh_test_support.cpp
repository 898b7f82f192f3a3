#include "mesh_test_support.h"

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
