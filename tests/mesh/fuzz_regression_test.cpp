/*
 * Runs one parameterized test per table entry: the entry's name picks two folders under
 * KETMO_FUZZ_FOLDER, their files are read whole, and the bytes go to the entry's check function.
 * An empty string from the check means a pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/mesh_fuzz_checks.h"
#include "support/temp_dir.h"

// Replays the fuzz targets' seeds and every input that once failed a target
// (fuzz/regressions/<target>/) through the same checks, in the normal and the
// sanitizer builds.

namespace {

namespace fs = std::filesystem;

struct FuzzTarget {
  const char* name;
  std::string (*check)(const uint8_t* data, size_t size);
};

// The name is at once the folder under corpus and regressions and the test's suffix, so it must be
// unique and, for GoogleTest, only letters, digits and underscores.
const FuzzTarget kTargets[] = {
    {"stl_reader", &ketmo::fuzz::CheckStlReader},
    {"vrml_reader", &ketmo::fuzz::CheckVrmlReader},
    {"obj_reader", &ketmo::fuzz::CheckObjReader},
    {"ply_reader", &ketmo::fuzz::CheckPlyReader},
    {"off_reader", &ketmo::fuzz::CheckOffReader},
    {"threemf_reader", &ketmo::fuzz::CheckThreeMfReader},
    {"mesh_round_trip", &ketmo::fuzz::CheckRoundTrip},
    {"mesh_repair", &ketmo::fuzz::CheckRepair},
};

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  // A missing folder counts as empty, so a target with no stored regressions still runs on its
  // seeds.
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // directory_iterator gives no fixed order; sorting keeps runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzRegressionTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzRegressionTest, EverySeedAndStoredCasePassesTheTargetsChecks) {
  const FuzzTarget& target = GetParam();
  const fs::path fuzz = KETMO_FUZZ_FOLDER;
  const std::vector<fs::path> seeds = FilesIn(fuzz / "corpus" / target.name);
  // Without seeds this test would pass on nothing: a moved folder must show.
  ASSERT_FALSE(seeds.empty()) << (fuzz / "corpus" / target.name);
  std::vector<fs::path> cases = seeds;
  for (const fs::path& stored : FilesIn(fuzz / "regressions" / target.name)) cases.push_back(stored);
  for (const fs::path& path : cases) {
    const std::string bytes = ReadFileBytes(path.string());
    // EXPECT rather than ASSERT, so one failing file does not hide the later ones; the check's
    // text and the path are printed.
    EXPECT_EQ(target.check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "") << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressionTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
