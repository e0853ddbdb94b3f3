// Faults end to end: whatever state the folder, the streams or the machine
// are in, the program says so, ends with status 0 and loses no file.
#include <functional>
#include <map>
#include <set>

#include <sys/stat.h>

#include "e2e.h"

namespace tagnix::e2e {
namespace {

class Fault : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    if (foreign_platform()) GTEST_SKIP() << "these faults are the POSIX build's; a runner's platform has its own";
  }
};

// Every way a listing file can be something other than a plain file of the
// folder; `elsewhere` is a file outside it.
struct odd_listing {
  const char* what;
  std::function<void(const fs::path& listing, const fs::path& elsewhere)> make;
};

const odd_listing odd_listings[] = {
    {"a folder with a file in it",
     [](const fs::path& p, const fs::path&) {
       fs::create_directory(p);
       write_file(p / "inner", "keep\n");
     }},
    {"a symbolic link to a file elsewhere", [](const fs::path& p, const fs::path& e) { fs::create_symlink(e, p); }},
    {"a dangling symbolic link", [](const fs::path& p, const fs::path&) { fs::create_symlink("nowhere", p); }},
    {"a FIFO", [](const fs::path& p, const fs::path&) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
};

// The lookup says it could not open its listing; multiple file mode, without
// its listing, ends silently.
TEST_F(Fault, AListingThatIsNoFileIsNotOpened) {
  const struct {
    const char* listing;
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {"tagnix.tmp", {"[G] a.mkv"}, could_not_open("[G] a.mkv")},
      {"tagnix2.tmp", {"*"}, ""},
  };
  const fs::path elsewhere = io_ / "elsewhere";
  write_file(elsewhere, "[G] a.mkv\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listing);
    for (const odd_listing& odd : odd_listings) {
      SCOPED_TRACE(odd.what);
      odd.make(work_ / c.listing, elsewhere);
      touch("[G] a.mkv", "data");
      const auto before = snapshot();
      const outcome r = run(c.words, "y\n");
      EXPECT_EQ(r.out, c.out) << c.listing << " is " << odd.what;
      EXPECT_EQ(snapshot(), before) << c.listing << " is " << odd.what;
      EXPECT_EQ(slurp(elsewhere), "[G] a.mkv\n") << c.listing << " is " << odd.what;
      fs::remove_all(work_ / c.listing);
    }
  }
  EXPECT_FALSE(fs::exists(work_ / "nowhere"));
}

TEST_F(Fault, WithoutAnswersEveryFileIsReviewedAndNoneRenamed) {
  // Enough names for a directory listing longer than one read buffer, and
  // each begins with y: read as answers, they would rename.
  std::vector<std::string> names;
  for (int i = 100; i < 400; ++i) names.push_back(std::string("y").append(std::to_string(i)).append(" [ABCD1234].mkv"));
  struct {
    const char* what;
    std::string input;
    bool closed;
    std::size_t renamed;
  } cases[] = {
      {"standard input closed", "", true, 0},
      {"standard input empty", "", false, 0},
      {"input ends after one answer", "y\n", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : names) touch(name, name);
    const outcome r = run({"*"}, c.input, {.closed_stdin = c.closed});
    EXPECT_EQ(occurrences(r.out, PROMPT), names.size()) << c.what;
    const std::vector<std::string> after = entries();
    EXPECT_EQ(after.size(), names.size()) << c.what;
    std::size_t renamed = 0;
    for (const std::string& name : after) {
      std::string original = name;
      if (!name.ends_with(" [ABCD1234].mkv")) {
        ++renamed;
        original.insert(original.size() - 4, " [ABCD1234]");
      }
      EXPECT_EQ(content(name), original) << c.what;
    }
    EXPECT_EQ(renamed, c.renamed) << c.what;
    for (const std::string& name : after) fs::remove(work_ / name);
  }
}

TEST_F(Fault, AProposalTooLongForTheFileSystemLeavesTheFile) {
  const std::string name = "[G]" + std::string(252, 'a'), proposed = std::string(252, 'a') + " [G]";
  touch(name, "long");
  touch("[H] b.mkv", "short");
  const outcome r = run({"*]*"}, "y\ny\n");
  EXPECT_EQ(r.out, renamed(name, proposed) + renamed("[H] b.mkv", "b [H].mkv"));
  EXPECT_EQ(r.err, TOO_LONG);
  EXPECT_EQ(content(name), "long");
  EXPECT_EQ(content("b [H].mkv"), "short");
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(Fault, ATargetThatAppearsBeforeTheAnswerIsNeverReplaced) {
  const std::string name = "[G] a.mkv", target = "a [G].mkv";
  struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a file", [](const fs::path& p) { write_file(p, "other"); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a dangling symbolic link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
      {"a hard link to the file itself", [&](const fs::path& p) { fs::create_hard_link(p.parent_path() / name, p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    touch(name, "data");
    std::map<std::string, std::string> at_answer;
    const outcome r = run({name}, "", {.at_prompt = [&](const std::string&) {
                            c.make(work_ / target);
                            at_answer = snapshot();
                            return reply{"y\n"};
                          }});
    EXPECT_EQ(r.out, renamed(name, target)) << c.what;
    EXPECT_EQ(r.err, DUPLICATE) << c.what;
    EXPECT_EQ(snapshot(), at_answer) << c.what;
    for (const std::string& entry : entries()) fs::remove_all(work_ / entry);
  }
}

TEST_F(Fault, AFileThatGoesBeforeTheAnswerIsNotRecreated) {
  touch("[G] a.mkv");
  const outcome r = run({"[G] a.mkv"}, "", {.at_prompt = [&](const std::string&) {
                          fs::remove(work_ / "[G] a.mkv");
                          return reply{"y\n"};
                        }});
  EXPECT_EQ(r.err, DUPLICATE);
  EXPECT_TRUE(entries().empty());
}

// The first failed write ends the run: the lookup listing still names the
// first file.
TEST_F(Fault, OutputThatNobodyReadsEndsTheRunBeforeAnyRename) {
  const std::vector<std::string> names = {"[G] f1.mkv", "[G] f2.mkv", "[G] f3.mkv"};
  std::size_t prompts = 0;
  // Like tagnix ... | head -c 10: the reader goes once it has seen a little.
  const auto hang_up = [&](const std::string&) {
    ++prompts;
    return reply{"y\ny\ny\n", true};
  };
  const struct {
    const char* what;
    std::string input;
    run_options options;
    std::size_t prompts;
  } cases[] = {
      {"reader gone after the first prompt", "", {.at_prompt = hang_up}, 1},
      {"reader gone before the start", "y\ny\ny\n", {.closed_stdout = true}, 0},
      {"output to a full disk", "y\ny\ny\n", {.stdout_file = "/dev/full"}, 0},
  };
  for (bool ignore_sigpipe : {false, true}) {
    SCOPED_TRACE(ignore_sigpipe ? "SIGPIPE ignored" : "SIGPIPE default");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string what = c.what + std::string(ignore_sigpipe ? ", SIGPIPE ignored" : ", SIGPIPE default");
      for (const std::string& name : names) touch(name, name);
      const auto before = snapshot();
      prompts = 0;
      run_options options = c.options;
      options.ignore_sigpipe = ignore_sigpipe;
      run({"*"}, c.input, options);
      EXPECT_EQ(prompts, c.prompts) << what;
      EXPECT_EQ(content("tagnix.tmp"), "[G] f1.mkv\n") << what;
      auto after = snapshot();
      after.erase("tagnix.tmp");
      after.erase("tagnix2.tmp");
      EXPECT_EQ(after, before) << what;
      for (const char* name : {"tagnix.tmp", "tagnix2.tmp"}) fs::remove(work_ / name);
      for (const std::string& entry : entries()) fs::remove(work_ / entry);
    }
  }
}

TEST_F(Fault, NamesThatTheListingCannotCarryLoseNothing) {
  // A line feed splits a name over two listing lines, each of which can be a
  // real name; a carriage return at the end is taken as part of a line break.
  const std::vector<std::string> names = {
      "a\nb [ABCD1234].mkv",
      "a",
      "b [ABCD1234].mkv",
      "c [ABCD1234].mkv\r",
      "c [ABCD1234].mkv",
      "\xff\xfe [ABCD1234].mkv",
      " lead [ABCD1234].mkv",
      "-n [ABCD1234]",
      "[G] a.mkv",
      "a [G].mkv\n",
  };
  for (const std::string& name : names) touch(name, name);
  std::string answers;
  for (int i = 0; i < 20; ++i) answers += "y\n";
  run({"*"}, answers);
  std::multiset<std::string> contents;
  for (const std::string& entry : entries()) contents.insert(content(entry));
  EXPECT_EQ(contents, std::multiset<std::string>(names.begin(), names.end()));
  EXPECT_TRUE(exists("b.mkv"));
  EXPECT_EQ(content("b.mkv"), "b [ABCD1234].mkv");
}

TEST_F(Fault, AWordOfAThousandCharactersOrMoreIsCutTo999) {
  touch(std::string(255, 'n'), "keep");
  for (std::size_t size : {1000u, 4096u, 100000u}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const std::string word(size, 'n'), cut(999, 'n');
    const outcome single = run({word, "v"}, "y\n");
    EXPECT_EQ(single.out, filename(cut) + not_located(cut, "")) << size;
    const outcome multiple = run({word, "m", "v"}, "y\n");
    EXPECT_EQ(multiple.out, MULTIPLE_MODE) << size;
    EXPECT_EQ(multiple.err, FILE_NOT_FOUND) << size;
  }
  EXPECT_EQ(entries(), std::vector<std::string>{std::string(255, 'n')});
  EXPECT_EQ(content(std::string(255, 'n')), "keep");
}

} // namespace
} // namespace tagnix::e2e
