#include "mesh/text_records.h"

namespace ketmo {

TextRecords::Counted TextRecords::Count(ProgressMeter& meter) {
  const uint64_t body = BodyBytes();
  m_starts = ChunkStarts(body, TextChunkBytes());
  for (uint64_t& start : m_starts) {
    if (start != UINT64_MAX) start += m_begin;
  }
  const size_t chunks = m_starts.size() - 1;
  struct Summary {
    int64_t records = 0;
    bool endedByMark = false;
    bool failed = false;
    bool tooLong = false;
  };
  std::vector<Summary> summaries(chunks);
  RunParallel(chunks, [&](size_t i) {
    if (meter.Stopped()) return;
    Summary& summary = summaries[i];
    TextLineReader reader(m_file.Descriptor(), kLongestLine);
    reader.ExpectFileSize(m_file.Size());
    reader.SetRange(m_starts[i], m_starts[i + 1]);
    // A piece as long as the limit is the start of a longer line.
    const auto holds = [this](const char* text, size_t length) { return HoldsRecord(text, length); };
    summary.tooLong = !reader.CountPieces(holds, summary.records);
    summary.endedByMark = reader.EndedByMark();
    summary.failed = reader.Failed();
    meter.Advance(ChunkBytes(m_starts, i, m_file.Size()));
  });
  if (meter.Stopped()) return Counted::kCancelled;

  m_first.clear();
  m_count.clear();
  m_total = 0;
  for (const Summary& summary : summaries) {
    if (summary.failed) return Counted::kUnreadable;
    if (summary.tooLong) return Counted::kLineTooLong;
    m_first.push_back(m_total);
    m_count.push_back(summary.records);
    m_total += summary.records;
    if (summary.endedByMark) break;  // a Ctrl-Z ends the input
  }
  return Counted::kDone;
}

}  // namespace ketmo
