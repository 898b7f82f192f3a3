/*
 * Builds archives for tests from in-memory parts and reads single entries back through libzip,
 * reporting trouble as non-fatal gtest failures so that the calling test goes on.
 */
#include "support/zip_file.h"

#include <gtest/gtest.h>
#include <zip.h>

std::string WriteZip(const std::string& path, const ZipParts& parts, bool store) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr) << path;
  if (!archive) return path;
  for (const auto& [name, bytes] : parts) {
    // The final 0 leaves ownership of the bytes with `parts`: libzip takes no copy here and reads
    // them in zip_close, so they must outlive that call.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    EXPECT_GE(index, 0) << name;
    if (store && index >= 0) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
  }
  EXPECT_EQ(zip_close(archive), 0) << path;
  return path;
}

std::string ReadZipEntry(const std::string& path, const std::string& name) {
  int error = 0;
  // ZIP_CHECKCONS makes the open itself fail when the archive's structure is inconsistent, so a
  // badly formed package shows up here.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  EXPECT_NE(archive, nullptr) << path << ": libzip error " << error;
  if (!archive) return {};
  std::string data;
  zip_stat_t stat;
  zip_file_t* file = nullptr;
  if (zip_stat(archive, name.c_str(), 0, &stat) == 0 && (file = zip_fopen(archive, name.c_str(), 0)) != nullptr) {
    data.resize(stat.size);
    EXPECT_EQ(zip_fread(file, data.data(), data.size()), zip_int64_t(data.size())) << path << ": " << name;
    zip_fclose(file);
  } else {
    ADD_FAILURE() << path << " holds no entry " << name;
  }
  zip_discard(archive);
  return data;
}
