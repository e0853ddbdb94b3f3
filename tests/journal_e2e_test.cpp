// The journal that tagnix keeps of its runs, end to end: tagnix-undo --last
// takes the newest run back from another folder, --list shows the runs,
// tagnix's output is the same with and without a journal, and a run killed
// halfway leaves a journal that takes back what was renamed and nothing else.
#include <csignal>
#include <cstdlib>
#include <map>
#include <utility>

#include "e2e.h"
#include "journal/journal_text.h"
#include "undo_texts.h"

namespace tagnix::undo_e2e {
namespace {

using names = std::pair<std::string, std::string>; // old, new

class Journal : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    elsewhere_ = io_ / "elsewhere";
    fs::create_directory(elsewhere_);
  }
  // tagnix as a user who answers y to everything and looks at nothing.
  outcome tagnix_yes(const std::string& word) {
    return run_shell("yes y | \"$0\" \"$@\" >/dev/null 2>&1", TAGNIX_BINARY, {word});
  }
  // tagnix-undo from another folder than the run's.
  outcome undo_elsewhere(const std::vector<std::string>& args, const std::string& input, int status = 0) {
    return run_shell("cd '" + elsewhere_.string() + "' && exec \"$0\" \"$@\"", TAGNIX_UNDO_BINARY, args, input,
                     {.status = status});
  }
  fs::path journal() const { return io_ / "state" / "tagnix"; }
  std::vector<fs::path> runs() const {
    std::vector<fs::path> found;
    if (fs::exists(journal()))
      for (const auto& entry : fs::directory_iterator(journal())) found.push_back(entry.path());
    std::sort(found.rbegin(), found.rend());
    return found;
  }
  static std::string taken_back(const names& n) { return renamed(n.second, n.first); }
  fs::path elsewhere_;
};

TEST_F(Journal, LastTakesTheNewestRunBackFromAnotherFolder) {
  // An older run in another folder, which --last leaves as it is.
  fs::create_directory(work_ / "older");
  touch("older/[G] old [1F].mkv");
  run_shell("cd older && yes y | \"$0\" \"$@\" >/dev/null 2>&1", TAGNIX_BINARY, {"*.mkv"});
  ASSERT_TRUE(exists("older/old [G].mkv"));

  // The newest run: two renames and one refused, the second [A] Show taking
  // the first one's new name.
  const std::vector<names> renames = {{"[A] Show [11].mkv", "Show [A].mkv"}, {"[B] b [x264].mkv", "b [B].mkv"}};
  for (const names& n : renames) touch(n.first, n.first);
  touch("[A] Show [22].mkv", "refused");
  tagnix_yes("*.mkv");
  ASSERT_TRUE(exists("Show [A].mkv") && exists("b [B].mkv") && exists("[A] Show [22].mkv"));
  // A journal only its user may read, one file a run.
  ASSERT_EQ(runs().size(), 2u);
  EXPECT_EQ(fs::status(journal()).permissions() & fs::perms::all, fs::perms::owner_all);
  for (const fs::path& run : runs())
    EXPECT_EQ(fs::status(run).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const std::string newest = runs()[0].string(), older = runs()[1].string();
  const auto when = [](const std::string& path) {
    return journal::shown_time(*journal::time_of(fs::path(path).filename().string()));
  };
  EXPECT_EQ(undo_elsewhere({"--list"}, "").out, when(newest) + ", 3 renames in \"" + work_.string() + "\":\n  " +
                                                    newest + "\n" + when(older) + ", 1 rename in \"" +
                                                    (work_ / "older").string() + "\":\n  " + older + "\n");

  // The user tidies away the file whose rename was refused: the journal tells
  // the refusal, so the file that has its name now is not renamed to it.
  fs::remove(work_ / "[A] Show [22].mkv");
  const outcome r = undo_elsewhere({"--last"}, "y\ny\ny\n", 1);
  const std::string refusal = DUPLICATE.substr(0, DUPLICATE.size() - 1);
  EXPECT_EQ(r.out, "\ntagnix-undo: folder \"" + work_.string() + "\"\n" + taken_back(renames[1]) +
                       refused(8, "Show [A].mkv", "[A] Show [22].mkv", refusal) + taken_back(renames[0]));
  EXPECT_EQ(r.err, summary(2, 0, 1, 0, 0));
  for (const names& n : renames) EXPECT_EQ(content(n.first), n.first);
  EXPECT_TRUE(exists("older/old [G].mkv"));
}

// tagnix's output, standard error and renames are the same whether the
// journal is kept, turned off, or cannot be kept.
TEST_F(Journal, TagnixIsTheSameWithoutAJournal) {
  const std::string state = (io_ / "state").string(), home = std::getenv("HOME") ? std::getenv("HOME") : "";
  touch("not-a-folder");
  struct setting {
    const char* what;
    std::map<std::string, std::string> set; // "" unsets
    std::string listed;                     // what --list says
  } settings[] = {
      {"kept", {}, ""},
      {"off", {{"TAGNIX_JOURNAL", "off"}}, "No journal is kept: TAGNIX_JOURNAL is off.\n"},
      {"a file in the way",
       {{"XDG_STATE_HOME", (work_ / "not-a-folder").string()}},
       "No journal is kept: " + (work_ / "not-a-folder" / "tagnix").string() +
           " may not be written: Not a directory.\n"},
      {"no home",
       {{"XDG_STATE_HOME", ""}, {"HOME", ""}},
       "No journal is kept: there is no home folder (HOME is not set).\n"},
  };
  std::optional<outcome> first;
  std::map<std::string, std::string> first_files;
  for (const setting& s : settings) {
    SCOPED_TRACE(s.what);
    for (const auto& [name, value] : s.set)
      value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    for (const char* name : {"[A] Show [11].mkv", "[A] Show [22].mkv", "[B] b [x264].mkv", "c [1F].mkv"}) touch(name);
    const outcome r = run_shell("exec \"$0\" \"$@\" 2>&1", TAGNIX_BINARY, {"*.mkv"}, "y\ny\ny\nn\n");
    std::map<std::string, std::string> files = snapshot();
    if (!first) {
      first = r, first_files = files;
      EXPECT_EQ(runs().size(), 1u);
    } else {
      EXPECT_EQ(r.out, first->out);
      EXPECT_EQ(files, first_files);
      EXPECT_EQ(runs().size(), 1u) << "no journal more";
    }
    if (!s.listed.empty()) {
      EXPECT_EQ(undo_elsewhere({"--list"}, "").out, s.listed);
    }
    for (const auto& [name, value] : snapshot())
      if (name.ends_with(".mkv")) fs::remove(work_ / name);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    unsetenv("TAGNIX_JOURNAL");
  }
  EXPECT_NE(first->out.find(DUPLICATE), std::string::npos) << first->out;
}

// SIGKILL at the fourth question: the journal takes back the three renames.
// Records of renames that never happened (the run killed between a record and
// its rename) are harmless: one whose old name is there is found back, one
// whose names are both gone is not found, and neither renames anything.
TEST_F(Journal, AKilledRunLeavesAJournalThatTakesBackWhatWasRenamed) {
  const std::vector<names> renames = {{"[G] a [1F].mkv", "a [G].mkv"},
                                      {"[G] b [2E].mkv", "b [G].mkv"},
                                      {"[G] c [3D].mkv", "c [G].mkv"},
                                      {"[G] d [4C].mkv", "d [G].mkv"},
                                      {"[G] e [5B].mkv", "e [G].mkv"}};
  for (const names& n : renames) touch(n.first, n.first);
  const std::map<std::string, std::string> before = snapshot();
  const std::string pid_file = (io_ / "pid").string();
  int asked = 0;
  run_shell("exec 3<&0; \"$0\" \"$@\" <&3 3<&- & pid=$!; echo $pid > '" + pid_file + "'; wait $pid", TAGNIX_BINARY,
            {"*.mkv"}, "", {.status = 128 + SIGKILL, .at_prompt = [&](const std::string&) {
                              if (++asked < 4) return reply{"y\n"};
                              kill(std::stoi(slurp(pid_file)), SIGKILL);
                              return reply{""};
                            }});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(exists(renames[i].second)) << i;
  ASSERT_EQ(runs().size(), 1u);
  // What the killed run wrote, without the NUL bytes of its file written ahead.
  std::string journal_text = slurp(runs()[0]);
  journal_text.erase(journal_text.find_last_not_of('\0') + 1);
  write_file(runs()[0], journal_text + journal::rename_record(renames[3].first, renames[3].second) +
                            journal::rename_record("[G] gone [6A].mkv", "gone [G].mkv"));

  const outcome r = undo_elsewhere({"--last"}, "y\ny\ny\n", 1);
  EXPECT_EQ(r.out, "\ntagnix-undo: folder \"" + work_.string() + "\"\n" +
                       not_here(17, "gone [G].mkv", "[G] gone [6A].mkv") +
                       already_back(14, renames[3].second, renames[3].first) + taken_back(renames[2]) +
                       taken_back(renames[1]) + taken_back(renames[0]));
  EXPECT_EQ(r.err, summary(3, 0, 0, 1, 1));
  std::map<std::string, std::string> after = snapshot();
  after.erase("tagnix.tmp"), after.erase("tagnix2.tmp");
  EXPECT_EQ(after, before);
}

TEST_F(Journal, LastWithoutARunSaysSo) {
  outcome r = undo_elsewhere({"--last"}, "", 2);
  EXPECT_EQ(r.err, "tagnix-undo: no runs in the journal " + journal().string() + ".\n");
  EXPECT_EQ(undo_elsewhere({"--list"}, "").out, "No runs in the journal " + journal().string() + ".\n");
  setenv("TAGNIX_JOURNAL", "off", 1);
  r = undo_elsewhere({"--last"}, "", 2);
  unsetenv("TAGNIX_JOURNAL");
  EXPECT_EQ(r.err, "tagnix-undo: no journal is kept: TAGNIX_JOURNAL is off.\n");
}

} // namespace
} // namespace tagnix::undo_e2e
