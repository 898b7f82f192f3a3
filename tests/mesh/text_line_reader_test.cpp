/*
 * Feeds byte strings to ketmo::TextLineReader through a temporary file and compares the pieces it
 * delivers with the expected ones. The fixture's Read does one pass over a byte range and keeps in
 * m_endedByMark whether a 0x1A byte stopped it, which the range test uses to know when to stop
 * joining. The first two tests use fixed cases, the last two random bytes from a fixed seed. Those
 * two set one way of reading against another: joined ranges against the whole file, and
 * CountPieces against a loop over Next.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "mesh/parallel_chunks.h"
#include "mesh/text_line_reader.h"
#include "mesh_test_support.h"

namespace {

using Pieces = std::vector<std::string>;

class FileFixture : public ::testing::Test {
 protected:
  // Without begin and stop the range runs to UINT64_MAX, so the whole file is read. A later call
  // writes its bytes under the same name, and m_endedByMark then speaks of that call.
  Pieces Read(const std::string& bytes, size_t pieceLimit, uint64_t begin = 0, uint64_t stop = UINT64_MAX) {
    const std::string path = m_dir.Write("lines.txt", bytes);
    const int fd = open(path.c_str(), O_RDONLY);
    ketmo::TextLineReader reader(fd, pieceLimit, 0);  // smallest buffer: refills are exercised
    reader.SetRange(begin, stop);
    Pieces pieces;
    const char* text;
    size_t length;
    while (reader.Next(text, length)) pieces.emplace_back(text, length);
    m_endedByMark = reader.EndedByMark();
    close(fd);
    return pieces;
  }
  TempDir m_dir;
  bool m_endedByMark = false;
};

using TextLineReaderTest = FileFixture;

TEST_F(TextLineReaderTest, DeliversLinesAsTextModeReadsThem) {
  // The literal "\x1A" "c" is split because the hex escape would take the c as another digit. The
  // text with a zero byte is given its length because a plain literal would end at that byte.
  const struct {
    std::string bytes;
    Pieces expected;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"\n\n", {"", ""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},           // a carriage return not before a line feed stays
      {"a\r\r\n", {"a\r"}},
      {"a\r", {"a\r"}},
      {"a\nb\x1A" "c\nd\n", {"a", "b"}},  // Ctrl-Z ends the input
      {"\x1A" "abc", {}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.bytes, 4999), c.expected) << c.bytes;
}

TEST_F(TextLineReaderTest, CutsLongLinesIntoPiecesOfTheLimit) {
  const std::string limit(4999, 'x');
  EXPECT_EQ(Read(std::string(4998, 'x') + "\n", 4999), Pieces({std::string(4998, 'x')}));
  EXPECT_EQ(Read(std::string(4998, 'x') + "\r\n", 4999), Pieces({std::string(4998, 'x')}));
  // A line of exactly the limit fills the buffer; its line feed comes as an empty line.
  EXPECT_EQ(Read(limit + "\n" + "y\n", 4999), Pieces({limit, "", "y"}));
  // After the 4999 characters only "\r\n" is left, which comes as an empty line just as a lone
  // line feed does.
  EXPECT_EQ(Read(limit + "\r\n", 4999), Pieces({limit, ""}));
  EXPECT_EQ(Read(limit, 4999), Pieces({limit}));
  EXPECT_EQ(Read(limit + "ab\n", 4999), Pieces({limit, "ab"}));
  // 4003 characters are cut into 1999, 1999 and 5.
  EXPECT_EQ(Read(std::string(1999 * 2 + 5, 'z') + "\n", 1999),
            Pieces({std::string(1999, 'z'), std::string(1999, 'z'), "zzzzz"}));
}

TEST_F(TextLineReaderTest, RangesSplitTheLinesWithoutGapsOrOverlap) {
  std::mt19937 random(3);
  const char alphabet[] = "ab\n\r\n \n";
  for (int round = 0; round < 20; ++round) {
    std::string bytes;
    const size_t size = 200 + random() % 400;
    // The - 1 keeps the literal's closing zero out. Three of the seven characters left are line
    // feeds, so short and empty lines are common.
    for (size_t i = 0; i < size; ++i) bytes += alphabet[random() % (sizeof alphabet - 1)];
    if (round % 4 == 0) bytes[random() % bytes.size()] = 0x1A;
    // Limits of 3 to 7 are small enough for lines to be cut, so a range border can also fall
    // inside a cut line.
    const size_t limit = 3 + random() % 5;
    const Pieces whole = Read(bytes, limit);

    for (uint64_t chunk : {1u, 2u, 7u, 64u}) {
      Pieces joined;
      const std::vector<uint64_t> starts = ketmo::ChunkStarts(bytes.size(), chunk);
      for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const Pieces part = Read(bytes, limit, starts[i], starts[i + 1]);
        joined.insert(joined.end(), part.begin(), part.end());
        // The ranges after the mark hold bytes the whole reading never reached, so joining goes no
        // further. The flag is that of the part just read, not of the whole.
        if (m_endedByMark) break;
      }
      EXPECT_EQ(joined, whole) << "round " << round << " chunk " << chunk;
    }
  }
}

// Counting the lines at hand 16 bytes at a time finds what Next delivers: the
// same pieces taken, and the same stop at the first piece of the limit.
TEST_F(TextLineReaderTest, CountPiecesCountsWhatNextDelivers) {
  std::mt19937 random(5);
  const auto holds = [](const char* text, size_t length) { return length > 0 && text[0] == 'a'; };
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    while (bytes.size() < 3000) {
      const size_t length = random() % (round % 3 == 0 ? 90 : 30);
      for (size_t i = 0; i < length; ++i) bytes += "ab \r"[random() % 4];
      bytes += random() % 5 ? "\n" : "\r\n";
    }
    if (round % 5 == 0) bytes[random() % bytes.size()] = 0x1A;
    const std::string path = m_dir.Write("count.txt", bytes);
    const int fd = open(path.c_str(), O_RDONLY);
    // Lines reach up to 89 characters in every third round and 29 in the others, so with limits of
    // 20 to 69 both results of CountPieces can arise.
    const size_t limit = 20 + random() % 50;
    for (size_t block : {size_t{0}, size_t{4096}}) {
      // The file stays under 3100 bytes, so 100000 asks for a chunk larger than all of it, while
      // 97 can put borders inside lines.
      for (uint64_t chunk : {uint64_t{97}, uint64_t{100000}}) {
        const std::vector<uint64_t> starts = ketmo::ChunkStarts(bytes.size(), chunk);
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
          ketmo::TextLineReader reference(fd, limit, block);
          reference.SetRange(starts[i], starts[i + 1]);
          int64_t expected = 0;
          bool whole = true;
          const char* text;
          size_t length;
          while (reference.Next(text, length)) {
            // The piece that reaches the limit is not counted itself, so held must match the count
            // up to that point.
            if (length >= limit) {
              whole = false;
              break;
            }
            expected += holds(text, length);
          }
          ketmo::TextLineReader counter(fd, limit, block);
          counter.SetRange(starts[i], starts[i + 1]);
          int64_t held = 0;
          EXPECT_EQ(counter.CountPieces(holds, held), whole) << round << " " << block << " " << i;
          EXPECT_EQ(held, expected) << round << " " << block << " " << i;
          EXPECT_EQ(counter.EndedByMark(), reference.EndedByMark()) << round << " " << block << " " << i;
        }
      }
    }
    close(fd);
  }
}

}  // namespace
