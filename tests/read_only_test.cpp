// A folder that the program cannot write into: no listing can be written, so
// nothing is renamed, and the program says so.
#include <cstdlib>

#include <fcntl.h>

#include "e2e.h"

namespace tagnix::e2e {
namespace {

// The folder is not writable for the user who runs the program: the listings
// cannot be written. Root writes anywhere, so as root the program runs as
// nobody, from a copy in a folder that nobody can reach.
class ReadOnlyFolder : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    if (foreign_platform()) GTEST_SKIP() << "these faults are the POSIX build's; a runner's platform has its own";
    if (geteuid() == 0) {
      if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups -- true 2>/dev/null") != 0)
        GTEST_SKIP() << "running as root without setpriv to become nobody";
      public_ = make_temp("tagnix-nobody-");
      fs::permissions(public_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
      fs::copy_file(binary_, public_ / "tagnix");
      // An emulator, where there is one, runs the program as nobody too.
      write_file(public_ / "as-nobody",
                 "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups -- " + runner_ + " \"$@\"\n");
      fs::permissions(public_ / "as-nobody", fs::perms::owner_all);
      binary_ = public_ / "tagnix";
      runner_ = public_ / "as-nobody";
    }
  }
  void TearDown() override {
    if (!public_.empty()) {
      std::error_code ignored;
      fs::remove_all(public_, ignored);
    }
    Folder::TearDown();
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

  // Leaves a lookup listing that names `name` and that the program cannot
  // replace, then seals the folder.
  void stale_lookup(const std::string& name) {
    fs::permissions(work_, fs::perms::owner_write, fs::perm_options::add);
    touch("tagnix.tmp", name + "\n");
    fs::permissions(work_ / "tagnix.tmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    seal();
  }

  fs::path public_;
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
      {{"*"}, "", DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const outcome r = run(c.args, "y\n");
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(snapshot(), before) << c.args[0];
  }

  // A stale lookup listing that names the file is never read.
  stale_lookup("[G] a.mkv");
  const auto with_stale = snapshot();
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(r.out, could_not_open("[G] a.mkv"));
  EXPECT_EQ(r.err, DENIED);
  EXPECT_EQ(snapshot(), with_stale);
}

// No file system holds such a name, but a stale listing can: it is not read,
// and the lookup command is shown whole.
TEST_F(ReadOnlyFolder, AStaleListingOfA999CharacterNameIsNotRead) {
  const std::string name = "[G]" + std::string(996, 'z');
  if (!seal()) GTEST_SKIP() << "this user can write into a folder without write permission";
  stale_lookup(name);
  const auto before = snapshot();
  const outcome r = run({name}, "y\n");
  EXPECT_EQ(r.out, could_not_open(name));
  EXPECT_EQ(r.err, DENIED);
  EXPECT_EQ(snapshot(), before);
}

} // namespace
} // namespace tagnix::e2e
