// Faults end to end: whatever state the folder, the streams or the machine
// are in, the program says so, ends with status 0 and loses no file.
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <poll.h>
#include <sys/stat.h>

#include "e2e.h"

namespace tagnix::e2e {
namespace {

const std::string PROMPT = "rename (y, default = n):  ";
const std::string DUPLICATE = "A duplicate file name exists, or the file cannot be found.\n";
const std::string DENIED = "Access is denied.\n";

std::string lookup(const std::string& name) { return "dir /b \"" + name + "\" > tagnix.tmp"; }
std::string could_not_open(const std::string& name) {
  return "Could not locate file using:  " + lookup(name) + "\n  (could not open tagnix.tmp)";
}
std::string proposal(const std::string& name, const std::string& proposed) {
  return "\n" + name + (name.size() + proposed.size() > 73 ? " ->\n" : " -> ") + proposed + "\n";
}
std::string ren(const std::string& from, const std::string& to) { return "ren \"" + from + "\" \"" + to + "\"\n"; }

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// What the test does when the program has shown a prompt: the answer to send,
// and whether to stop reading the program's output first.
struct reply {
  std::string answer;
  bool hang_up = false;
};

class Fault : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    if (const char* runner = std::getenv("TAGNIX_E2E_RUNNER"); runner && *runner)
      GTEST_SKIP() << "these faults are the POSIX build's; a runner's platform has its own";
    // A write to a program that has ended must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
  }

  // Every entry under the folder with its content, listing files included;
  // a folder shows as "<dir>", a symbolic link as "-> target".
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> state;
    for (const auto& e : fs::recursive_directory_iterator(work_)) {
      const std::string n = fs::relative(e.path(), work_).string();
      if (e.is_symlink())
        state[n] = "-> " + fs::read_symlink(e.path()).string();
      else if (e.is_directory())
        state[n] = "<dir>";
      else if (e.is_regular_file())
        state[n] = slurp(e.path());
      else
        state[n] = "<other>";
    }
    return state;
  }

  // Runs the program with its standard input and output on pipes and calls
  // `at_prompt` with the output so far each time it ends with the prompt. With
  // `out_file`, standard output goes to that file instead and `input` is all
  // the program reads. `ignore_sigpipe` is the disposition it inherits. A run
  // that has not ended after a minute is killed and fails the test.
  outcome converse(const std::vector<std::string>& args, const std::function<reply(const std::string&)>& at_prompt,
                   const std::string& input = "", const char* out_file = nullptr, bool ignore_sigpipe = false) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) ADD_FAILURE() << "pipe failed";
    const fs::path err = io_ / "stderr";
    std::vector<std::string> argv = {binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> c_argv = exec_args(argv);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work_.c_str()) != 0) _exit(126);
      std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
      dup2(to_child[0], 0);
      const int out = out_file ? open(out_file, O_WRONLY) : from_child[1];
      dup2(out, 1);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
      execv(c_argv[0], c_argv.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    int in = to_child[1], out = from_child[0];
    auto send = [&](const std::string& text) {
      if (in >= 0 && !text.empty() && write(in, text.data(), text.size()) < 0) {
        // The program has stopped reading: so be it.
      }
    };

    outcome result;
    if (out_file) {
      send(input);
      close(out);
      out = -1;
    }
    bool hung = false;
    std::size_t answered = 0;
    for (int waited = 0; out >= 0;) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 100) == 0) {
        if (++waited > 600) {
          hung = true;
          break;
        }
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<std::size_t>(n));
      if (result.out.ends_with(PROMPT) && count(result.out, PROMPT) > answered) {
        ++answered;
        const reply r = at_prompt(result.out);
        if (r.hang_up) {
          close(out);
          out = -1;
        }
        send(r.answer);
      }
    }
    if (out >= 0) close(out);
    close(in);

    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
      if (waited > 600 || hung) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        hung = true;
        break;
      }
      usleep(100000);
    }
    EXPECT_FALSE(hung) << "the program hung";
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = slurp(err);
    EXPECT_EQ(result.status, 0) << "the program crashed or a sanitizer reported:\n" << result.err;
    return result;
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

TEST_F(Fault, ALookupListingThatIsNoFileIsNotOpened) {
  const fs::path elsewhere = io_ / "elsewhere";
  write_file(elsewhere, "[G] a.mkv\n");
  for (const odd_listing& odd : odd_listings) {
    odd.make(work_ / "tagnix.tmp", elsewhere);
    touch("[G] a.mkv", "data");
    const auto before = snapshot();
    const outcome r = converse({"[G] a.mkv"}, [](const std::string&) { return reply{"y\n"}; });
    EXPECT_EQ(r.out, could_not_open("[G] a.mkv")) << odd.what;
    EXPECT_EQ(snapshot(), before) << odd.what;
    EXPECT_EQ(slurp(elsewhere), "[G] a.mkv\n") << odd.what;
    fs::remove_all(work_ / "tagnix.tmp");
  }
  EXPECT_FALSE(fs::exists(work_ / "nowhere"));
}

TEST_F(Fault, WithoutADirectoryListingMultipleFileModeEndsSilently) {
  const fs::path elsewhere = io_ / "elsewhere";
  write_file(elsewhere, "[G] a.mkv\n");
  for (const odd_listing& odd : odd_listings) {
    odd.make(work_ / "tagnix2.tmp", elsewhere);
    touch("[G] a.mkv", "data");
    const auto before = snapshot();
    const outcome r = converse({"*"}, [](const std::string&) { return reply{"y\n"}; });
    EXPECT_EQ(r.out, "") << odd.what;
    EXPECT_EQ(snapshot(), before) << odd.what;
    EXPECT_EQ(slurp(elsewhere), "[G] a.mkv\n") << odd.what;
    fs::remove_all(work_ / "tagnix2.tmp");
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
    for (const std::string& name : names) touch(name, name);
    const outcome r = run({"*"}, c.input, c.closed);
    EXPECT_EQ(count(r.out, PROMPT), names.size()) << c.what;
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
  EXPECT_EQ(r.out, proposal(name, proposed) + PROMPT + ren(name, proposed) + proposal("[H] b.mkv", "b [H].mkv") +
                       PROMPT + ren("[H] b.mkv", "b [H].mkv"));
  EXPECT_EQ(r.err, "The filename, directory name, or volume label syntax is incorrect.\n");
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
    touch(name, "data");
    std::map<std::string, std::string> at_answer;
    const outcome r = converse({name}, [&](const std::string&) {
      c.make(work_ / target);
      at_answer = snapshot();
      return reply{"y\n"};
    });
    EXPECT_EQ(r.out, proposal(name, target) + PROMPT + ren(name, target)) << c.what;
    EXPECT_EQ(r.err, DUPLICATE) << c.what;
    EXPECT_EQ(snapshot(), at_answer) << c.what;
    for (const std::string& entry : entries()) fs::remove_all(work_ / entry);
  }
}

TEST_F(Fault, AFileThatGoesBeforeTheAnswerIsNotRecreated) {
  touch("[G] a.mkv");
  const outcome r = converse({"[G] a.mkv"}, [&](const std::string&) {
    fs::remove(work_ / "[G] a.mkv");
    return reply{"y\n"};
  });
  EXPECT_EQ(r.err, DUPLICATE);
  EXPECT_TRUE(entries().empty());
}

TEST_F(Fault, OutputThatNobodyReadsEndsTheRunBeforeAnyRename) {
  const std::vector<std::string> names = {"[G] f1.mkv", "[G] f2.mkv", "[G] f3.mkv"};
  for (bool ignore_sigpipe : {false, true}) {
    for (bool full_disk : {false, true}) {
      const std::string what = std::string(full_disk ? "output to a full disk" : "reader gone after the first prompt") +
                               (ignore_sigpipe ? ", SIGPIPE ignored" : ", SIGPIPE default");
      for (const std::string& name : names) touch(name, name);
      const auto before = snapshot();
      std::size_t prompts = 0;
      // Like tagnix ... | head -c 10: the reader goes once it has seen a little.
      converse(
          {"*"},
          [&](const std::string&) {
            ++prompts;
            return reply{"y\ny\ny\n", true};
          },
          "y\ny\ny\n", full_disk ? "/dev/full" : nullptr, ignore_sigpipe);
      EXPECT_EQ(prompts, full_disk ? 0u : 1u) << what;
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
    const std::string word(size, 'n'), cut(999, 'n');
    const outcome single = run({word, "v"}, "y\n");
    EXPECT_EQ(single.out,
              "filename:  " + cut + "\n" + "Could not locate file with:  " + lookup(cut) + "\n (" + cut + " != )")
        << size;
    const outcome multiple = run({word, "m", "v"}, "y\n");
    EXPECT_EQ(multiple.out, "Multiple file mode.\n") << size;
    EXPECT_EQ(multiple.err, "File Not Found\n") << size;
  }
  EXPECT_EQ(entries(), std::vector<std::string>{std::string(255, 'n')});
  EXPECT_EQ(content(std::string(255, 'n')), "keep");
}

// The folder is not writable for the user who runs the program: the listings
// cannot be written. Root writes anywhere, so as root the program runs as
// nobody, from a copy in a folder that nobody can reach.
class ReadOnlyFolder : public Fault {
protected:
  void SetUp() override {
    Fault::SetUp();
    if (IsSkipped()) return;
    if (geteuid() == 0) {
      if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups -- true 2>/dev/null") != 0)
        GTEST_SKIP() << "running as root without setpriv to become nobody";
      public_ = make_temp("tagnix-nobody-");
      fs::permissions(public_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
      fs::copy_file(binary(), public_ / "tagnix");
      write_file(public_ / "as-nobody",
                 "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups -- \"$@\"\n");
      fs::permissions(public_ / "as-nobody", fs::perms::owner_all);
      setenv("TAGNIX_E2E_BINARY", (public_ / "tagnix").c_str(), 1);
      setenv("TAGNIX_E2E_RUNNER", (public_ / "as-nobody").c_str(), 1);
    }
  }
  void TearDown() override {
    if (!public_.empty()) {
      if (saved_binary_)
        setenv("TAGNIX_E2E_BINARY", saved_binary_->c_str(), 1);
      else
        unsetenv("TAGNIX_E2E_BINARY");
      unsetenv("TAGNIX_E2E_RUNNER");
      std::error_code ignored;
      fs::remove_all(public_, ignored);
    }
    Fault::TearDown();
  }

  // Makes the folder readable and searchable but not writable, and tells
  // whether that holds for the user who runs the program.
  bool seal() {
    fs::permissions(work_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    if (geteuid() == 0) return true;
    const fs::path probe = work_ / "probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return true;
    close(fd);
    fs::remove(probe);
    return false;
  }

  fs::path public_;
  std::optional<std::string> saved_binary_ = [] {
    const char* b = std::getenv("TAGNIX_E2E_BINARY");
    return b ? std::optional<std::string>(b) : std::nullopt;
  }();
};

TEST_F(ReadOnlyFolder, NoListingCanBeWrittenSoNothingIsRenamed) {
  touch("[G] a.mkv", "data");
  // An earlier run's directory listing, which cannot be replaced either.
  touch("tagnix2.tmp", "[G] a.mkv\n");
  fs::permissions(work_ / "tagnix2.tmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (!seal()) GTEST_SKIP() << "this user can write into a folder without write permission";
  const auto before = snapshot();

  struct {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{"[G] a.mkv"}, could_not_open("[G] a.mkv"), DENIED},
      {{"*"}, could_not_open("[G] a.mkv"), DENIED + DENIED},
  };
  for (const auto& c : cases) {
    const outcome r = run(c.args, "y\n");
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(snapshot(), before) << c.args[0];
  }

  // With a stale lookup listing that names the file, the review gets as far
  // as the rename, which the folder refuses.
  fs::permissions(work_, fs::perms::owner_write, fs::perm_options::add);
  touch("tagnix.tmp", "[G] a.mkv\n");
  fs::permissions(work_ / "tagnix.tmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  seal();
  const auto with_stale = snapshot();
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(r.out, proposal("[G] a.mkv", "a [G].mkv") + PROMPT + ren("[G] a.mkv", "a [G].mkv"));
  EXPECT_EQ(r.err, DENIED + DENIED);
  EXPECT_EQ(snapshot(), with_stale);
}

} // namespace
} // namespace tagnix::e2e
