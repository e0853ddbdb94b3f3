// The journal's file as the platform writes it: every record is the file's,
// in order, however many windows of the file the records pass through.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/journal_file.h"
#include "temp_folder.h"

namespace tagnix::platform {
namespace {

using JournalFile = tests::TempFolder;

TEST_F(JournalFile, HoldsEveryRecordInOrderAcrossItsWindows) {
  const struct {
    const char* what;
    std::size_t records, size;
  } cases[] = {
      {"none", 0, 0},
      {"one small record", 1, 40},
      {"records that end on the windows' edges and cross them", 5000, 157},
      {"a record larger than a window", 3, 700 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (work_ / c.what).string();
    journal_file file;
    ASSERT_TRUE(make_journal_file(path, file));
    std::string written;
    for (std::size_t i = 0; i < c.records; ++i) {
      std::string record(c.size - 1 + i % 3, static_cast<char>('a' + i % 26));
      record.push_back('\n');
      ASSERT_TRUE(write_journal(file, record)) << i;
      written += record;
    }
    close_journal(file);
    std::string read;
    ASSERT_TRUE(read_journal(path, read));
    EXPECT_EQ(read.size(), written.size());
    EXPECT_TRUE(read == written);
  }
}

} // namespace
} // namespace tagnix::platform
