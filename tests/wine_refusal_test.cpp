// Renames that Wine's interpreter refuses, logged with standard error as a
// user keeps a log (2>&1): the undo finds each refusal after its ren line and
// leaves that rename alone without a question. The fixture is in wine.h.
#include "platform/messages.h"
#include "undo_texts.h"
#include "wine.h"

namespace tagnix::undo_e2e {
namespace {

class WineRefusal : public Wine {
protected:
  std::string undo_binary() const { return (fs::path(binary_).parent_path() / "tagnix-undo.exe").string(); }

  // tagnix-undo.exe with its standard error in its output, as a log keeps it.
  outcome undo_logged(const std::string& log, const std::string& input, int status) {
    return run_shell("exec \"$0\" \"$@\" 2>&1", undo_binary(), {log}, input, {.status = status});
  }

  // tagnix.exe with standard error in the one pipe of its output, as
  // `2>&1 | tee` keeps a log: through wine itself, since the runner passes
  // standard output on through a tee of its own, which may hold it back
  // behind standard error.
  outcome tagnix_logged(const std::vector<std::string>& args, const std::string& input) {
    return run_shell("exec wine \"$@\" 2>&1", binary_, args, input);
  }

  outcome undo(const std::string& log, int status) {
    return run({log}, "y\n", {.status = status, .binary = undo_binary()});
  }

  // How much of a name fits before Wine's path reaches `length`: Z: and the
  // folder with a backslash before the name.
  std::size_t name_room(std::size_t length) const { return length - 3 - work_.string().size(); }
};

// CON [x264].mkv proposes CON.mkv, a device's name: Wine's interpreter
// answers Bad device type.
TEST_F(WineRefusal, ADeviceNameIsRefusedAndLeftAlone) {
  for (const std::string device : {"CON", "NUL"}) {
    SCOPED_TRACE(device);
    const std::string name = device + " [x264].mkv", proposed = device + ".mkv";
    touch(name, "data");
    remove_listings();
    const outcome logged_run = tagnix_logged({name}, "y\n");
    EXPECT_EQ(logged_run.out, crlf(renamed(name, proposed)) + platform::WINE_BAD_DEVICE + "\r\n\r\n") << device;
    EXPECT_EQ(content(name), "data");
    touch("tagnix.log", logged_run.out);
    EXPECT_EQ(undo("tagnix.log", 1).out, crlf(refused(3, proposed, name, platform::WINE_BAD_DEVICE))) << device;
    fs::remove(work_ / name);
  }
}

// A log of the POSIX build, where a name may hold | < or >, taken back under
// Wine: its interpreter answers Invalid name. The undo's own log then shows
// the refusal, and an undo of that log leaves the rename alone. (A : is a
// folder part to the undo, refused before any ren: see undo_wine_test.cpp.)
TEST_F(WineRefusal, ANameWindowsCannotHoldIsRefusedAndLeftAlone) {
  const struct {
    std::string old_name;
    const char* message;
  } cases[] = {
      {"a|b [x264].mkv", platform::WINE_BAD_NAME},
      {"a<b [x264].mkv", platform::WINE_BAD_NAME},
      {"a>b [x264].mkv", platform::WINE_BAD_NAME},
  };
  for (const auto& [old_name, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(old_name));
    touch("a.mkv", "data");
    touch("posix.log", crlf(logged(old_name, "a.mkv")));
    // Standard error comes through Wine on a way of its own, so its summary
    // line may stand anywhere among the lines of standard output.
    std::string out = undo_logged("posix.log", "y\n", 1).out;
    const std::size_t at = out.find(crlf(summary(0, 0, 1, 0, 0)));
    ASSERT_NE(at, std::string::npos) << out;
    out.erase(at, crlf(summary(0, 0, 1, 0, 0)).size());
    EXPECT_EQ(out, crlf(renamed("a.mkv", old_name)) + message + "\r\n\r\n" +
                       crlf(left_alone(3, "the rename did not happen.")))
        << old_name;
    touch("undo.log", out);
    EXPECT_EQ(undo("undo.log", 1).out, crlf(refused(3, old_name, "a.mkv", message))) << old_name;
    EXPECT_EQ(content("a.mkv"), "data");
  }
}

// Past 259 characters of path: a new name that long is File not found to
// Wine's interpreter, an old name that long File name is too long.
TEST_F(WineRefusal, APathTooLongIsRefusedAndLeftAlone) {
  const std::string long_name = std::string(std::min<std::size_t>(255, name_room(270)), 'o');
  const std::string short_name = "s.mkv";
  ASSERT_GT(long_name.size(), name_room(260));
  const struct {
    std::string old_name, new_name;
    const char* message;
  } cases[] = {
      {long_name, short_name, platform::WINE_NO_FILE},
      {short_name, long_name, platform::WINE_TOO_LONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.old_name));
    touch(c.new_name, "data");
    touch("first.log", crlf(logged(c.old_name, c.new_name)));
    const outcome first = undo_logged("first.log", "y\n", 1);
    // Wine ends its line of "File name is too long." with a bare LF.
    EXPECT_NE(first.out.find(crlf(ren(c.new_name, c.old_name)) + c.message), std::string::npos) << c.message << "\n"
                                                                                                << first.out;
    touch("undo.log", first.out);
    EXPECT_EQ(undo("undo.log", 1).out, crlf(refused(4, c.old_name, c.new_name, c.message))) << c.message;
    EXPECT_EQ(content(c.new_name), "data");
    fs::remove(work_ / c.new_name);
  }
}

// Without a console, standard error is a pipe or a file as well: each
// message must reach it where it happens, in order with standard output, or
// a log made the README's way (2>&1 | tee) shows it after a later file's ren
// line, and the undo judges that done rename refused. Both the program's own
// refusal and a message of the interpreter's, passed on.
TEST_F(WineRefusal, AMessageStandsWhereItHappensInALog) {
  const struct {
    const char* what;
    std::string first, message;
  } cases[] = {
      {"tagnix's own refusal of a listing's name", "tagnix [x264].tmp", platform::DUPLICATE},
      {"the interpreter's, of a lookup of a name ending in a dot", "b [x264].", platform::WINE_NO_FILE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    touch(c.first, "first");
    touch("Z [x264].mkv", "z");
    remove_listings();
    const outcome logged_run = tagnix_logged({"*x264*"}, "y\ny\n");
    const std::size_t message = logged_run.out.find(c.message),
                      last = logged_run.out.find(crlf(ren("Z [x264].mkv", "Z.mkv")));
    ASSERT_NE(message, std::string::npos) << logged_run.out;
    ASSERT_NE(last, std::string::npos) << logged_run.out;
    EXPECT_LT(message, last) << logged_run.out;
    ASSERT_TRUE(exists("Z.mkv"));
    touch("tagnix.log", logged_run.out);
    // The listing name's refusal is left alone (status 1); the other lookup found no file.
    const outcome r = undo("tagnix.log", c.first.ends_with('.') ? 0 : 1);
    EXPECT_NE(r.out.find(crlf(renamed("Z.mkv", "Z [x264].mkv"))), std::string::npos) << r.out;
    EXPECT_EQ(content("Z [x264].mkv"), "z");
    for (const std::string& name : entries()) fs::remove(work_ / name);
  }
}

// An immutable file (chattr +i) cannot be renamed: Wine's ren says
// "Access denied.", where Windows says "Access is denied.". The undo knows
// both wordings, leaves the rename alone while the file keeps its old name,
// and once another file has the new name, never renames that one.
TEST_F(WineRefusal, WinesAccessDeniedIsARefusal) {
  const std::string name = "[G] a [x264].mkv", proposed = "a [G].mkv";
  touch(name, "data");
  const std::string file = (work_ / name).string();
  if (std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "needs chattr +i (root, ext4)";
  const outcome logged_run = tagnix_logged({name}, "y\n");
  EXPECT_EQ(std::system(("chattr -i '" + file + "'").c_str()), 0);
  ASSERT_EQ(logged_run.out, crlf(renamed(name, proposed)) + "Access denied.\r\n\r\n");
  touch("tagnix.log", logged_run.out);
  EXPECT_EQ(undo("tagnix.log", 1).out, crlf(refused(3, proposed, name, "Access denied.")));
  fs::remove(work_ / name);
  touch(proposed, "another file");
  EXPECT_EQ(undo("tagnix.log", 1).out, crlf(refused(3, proposed, name, "Access denied.")));
  EXPECT_EQ(content(proposed), "another file");
  EXPECT_FALSE(exists(name));
}

} // namespace
} // namespace tagnix::undo_e2e
