// A folder where a file, once made, cannot be removed: tagnix makes no file
// of its own there that could stay behind, and says why once.
#include <cstdlib>

#include "e2e.h"

#ifdef __linux__
#include <sys/mount.h>

namespace tagnix::e2e {
namespace {

bool has(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0; }

// The names of the run's own new files in the folder.
std::vector<std::string> own_files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".tagnix")) names.push_back(e.path().filename().string());
  return names;
}

// The work folder is the root of a loop-mounted ext4 image, made append-only
// with chattr +a: entries can be made in it, and none removed or renamed.
class AppendOnly : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    if (foreign_platform()) GTEST_SKIP() << "the POSIX build's listings";
    if (geteuid() != 0 || !has("mkfs.ext4") || !has("chattr")) GTEST_SKIP() << "needs root, mkfs.ext4 and chattr";
    const fs::path image = io_ / "ext4.img";
    const std::string make = "truncate -s 8M '" + image.string() + "' && mkfs.ext4 -q -F '" + image.string() +
                             "' && mount -o loop '" + image.string() + "' '" + work_.string() + "'";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no loop-mounted ext4 here";
    mounted_ = true;
    fs::remove(work_ / "lost+found");
  }
  void TearDown() override {
    if (mounted_) {
      set_append_only(false);
      umount2(work_.c_str(), MNT_DETACH);
    }
    Folder::TearDown();
  }
  void set_append_only(bool on) {
    const std::string line = std::string("chattr ") + (on ? "+a" : "-a") + " '" + work_.string() + "'";
    ASSERT_EQ(std::system(line.c_str()), 0);
  }
  bool mounted_ = false;
};

TEST_F(AppendOnly, NoRunLeavesAFileOfItsOwn) {
  touch("[G] a.mkv", "a");
  touch("[G] b.mkv", "b");
  set_append_only(true);
  const auto before = snapshot();
  const struct {
    std::vector<std::string> words;
    std::string out;
  } runs[] = {
      {{"*.mkv"}, ""},
      {{"*.mkv"}, ""},
      {{"[G] a.mkv"}, could_not_open("[G] a.mkv")},
      {{"mkv", "m"}, ""},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE("run " + std::to_string(&r - runs + 1) + ": " + testing::PrintToString(r.words));
    const outcome o = run(r.words, "y\ny\n");
    EXPECT_EQ(o.out, r.out) << r.words[0];
    EXPECT_EQ(o.err, DENIED) << r.words[0];
  }
  EXPECT_EQ(own_files(work_), std::vector<std::string>{});
  EXPECT_EQ(snapshot(), before);
}

// The undo writes no listing, so that only its rename tries a name there: a
// name that ends in a dot is tried on a folder of the run's own first, which
// such a folder would keep. None is made; the rename itself is refused.
TEST_F(AppendOnly, TheUndoMakesNoFolderOfItsOwn) {
  touch("[G] a [x264].", "a");
  const outcome logged = run({"[G] a [x264]."}, "y\n");
  ASSERT_EQ(logged.out, renamed("[G] a [x264].", "a [G]."));
  write_file((io_ / "tagnix.log").string(), logged.out);
  set_append_only(true);
  const auto before = snapshot();
  run({(io_ / "tagnix.log").string()}, "y\n", {.status = 1, .binary = TAGNIX_UNDO_BINARY});
  EXPECT_EQ(own_files(work_), std::vector<std::string>{});
  EXPECT_EQ(snapshot(), before);
}

// Where only a refused removal shows it (a FUSE file system's EPERM), the
// one new file that could not be removed is the run's last: every later
// listing is refused without a file, and told no more.
TEST_F(Folder, AFolderThatRefusedARemovalGetsNoMoreFiles) {
  if (foreign_platform() || !runner_.empty()) GTEST_SKIP() << "the POSIX build, started through strace";
  if (!has("strace")) GTEST_SKIP() << "needs strace";
  for (const char* name : {"[G] a.mkv", "[G] b.mkv", "[G] c.mkv"}) touch(name);
  // The directory listing takes its name; from then on no rename or
  // removal of the folder's is allowed.
  const std::string script =
      "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; exec 3>&2; "
      "exec strace -f -qq -o /dev/null -e trace=renameat,renameat2,unlinkat "
      "-e inject=renameat,renameat2:error=EPERM:when=2+ -e inject=unlinkat:error=EPERM "
      "sh -c 'exec 2>&3 3>&-; exec \"$@\"' sh \"$0\" \"$@\" 2>/dev/null";
  const outcome r = run_shell(script, binary_, {"*.mkv"}, "y\ny\ny\n");
  EXPECT_EQ(r.out, could_not_open("[G] a.mkv") + could_not_open("[G] b.mkv") + could_not_open("[G] c.mkv"));
  EXPECT_EQ(r.err, DENIED);
  const std::vector<std::string> left = own_files(work_);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".tagnix.tmp-"));
  EXPECT_EQ(content(left[0]), "");
}

} // namespace
} // namespace tagnix::e2e
#endif // loop mounts and strace
