// The journal's pure parts: a run's file name and the time it tells, which
// kept runs go, and that its text reads back through the undo's log reader.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue/dialogue.h"
#include "dialogue/folder_line.h"
#include "journal/journal_text.h"
#include "undo/ren_log.h"

namespace tagnix::journal {
namespace {

constexpr std::int64_t DAY = 86400;
// 2026-12-31 23:15:02 UTC.
constexpr when NEW_YEARS_EVE = {1798758902, 42};

TEST(JournalText, NamesARunByItsTimeAndReadsTheTimeBack) {
  EXPECT_EQ(file_name(NEW_YEARS_EVE, 4242), "20261231T231502.000042Z-4242.log");
  EXPECT_EQ(file_name(NEW_YEARS_EVE, 4242, 3), "20261231T231502.000042Z-4242-3.log");
  EXPECT_EQ(shown_time(NEW_YEARS_EVE), "2026-12-31 23:15:02 UTC");
  for (const when at : {when{0, 0}, when{951782400, 999999} /* 2000-02-29 */, NEW_YEARS_EVE}) {
    for (unsigned attempt : {0u, 7u}) {
      const auto back = time_of(file_name(at, 1, attempt));
      ASSERT_TRUE(back) << file_name(at, 1, attempt);
      EXPECT_EQ(back->seconds, at.seconds);
      EXPECT_EQ(back->micros, at.micros);
    }
  }
  // Nothing else in the folder is taken for a run.
  for (const char* other : {"", "notes.txt", "20261231T231502.000042Z-4242.log~", "20261231T231502.000042Z-.log",
                            "20261231T231502.000042Z-42a.log", "20261331T231502.000042Z-1.log",
                            "20261231 231502.000042Z-1.log", "20261231T231502.000042Z-1-.log", ".", ".."})
    EXPECT_FALSE(time_of(other)) << other;
}

TEST(JournalText, KeepsTheNewestRunsOfTheLastDays) {
  const auto run = [](std::int64_t seconds_before, unsigned long pid = 1) {
    return file_name({NEW_YEARS_EVE.seconds - seconds_before, 0}, pid);
  };
  struct {
    const char* what;
    std::vector<std::string> names, gone;
  } cases[] = {
      {"none", {}, {}},
      {"others alone", {"notes.txt", "."}, {}},
      {"younger than 30 days", {run(0), run(30 * DAY - 1), run(30 * DAY)}, {}},
      {"older", {run(30 * DAY + 1), run(0), run(400 * DAY)}, {run(30 * DAY + 1), run(400 * DAY)}},
  };
  for (const auto& c : cases) EXPECT_EQ(to_remove(c.names, NEW_YEARS_EVE), c.gone) << c.what;

  // Of 101 runs, the oldest goes; of two in one microsecond (two
  // processes), the name decides.
  std::vector<std::string> names;
  for (int i = 0; i < 99; ++i) names.push_back(run(i));
  names.push_back(run(100, 7));
  names.push_back(run(100, 8));
  EXPECT_EQ(to_remove(names, NEW_YEARS_EVE), (std::vector<std::string>{run(100, 7)}));
  names.push_back(run(101));
  EXPECT_EQ(to_remove(names, NEW_YEARS_EVE), (std::vector<std::string>{run(100, 7), run(101)}));
  const std::vector<std::string> newest = runs_newest_first({run(5), "x", run(1), run(9)});
  EXPECT_EQ(newest, (std::vector<std::string>{run(1), run(5), run(9)}));
}

// The text is a log as tagnix's output is: the undo finds every rename in its
// folder, a long pair on two lines and a refused one included.
TEST(JournalText, IsALogThatTheUndoReads) {
  const std::string long_name(60, 'a'), folder = "/home/me/Videos/\"Show\"\n01";
  const std::string text = opening(folder) + rename_record("[G] a [1F].mkv", "a [G].mkv") +
                           rename_record(long_name + " [1F]", long_name) + rename_record("b [1F].mkv", "b.mkv") +
                           refusal_record("A duplicate file name exists, or the file cannot be found.");
  const std::vector<undo::logged_rename> read = undo::renames(text);
  ASSERT_EQ(read.size(), 3u) << text;
  EXPECT_EQ(read[0].names.old_name, "[G] a [1F].mkv");
  EXPECT_EQ(read[0].names.new_name, "a [G].mkv");
  EXPECT_EQ(read[1].names.new_name, long_name);
  EXPECT_EQ(read[2].refusal, "A duplicate file name exists, or the file cannot be found.");
  for (const undo::logged_rename& r : read) EXPECT_EQ(folder_of(r.folder), folder);
  EXPECT_TRUE(read[0].refusal.empty());
  // Byte for byte what tagnix prints for a rename on a y.
  for (const auto& [name, proposed] :
       {std::pair<std::string, std::string>{"[G] a [1F].mkv", "a [G].mkv"}, {long_name + " [1F]", long_name}})
    EXPECT_EQ(rename_record(name, proposed),
              proposal(name, proposed) + std::string(PROMPT) + ren_line(name, proposed) + "\n");
}

} // namespace
} // namespace tagnix::journal
