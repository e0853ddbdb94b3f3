// The round trip of a log, end to end: random folders whose names are made of
// what tagnix prints (ren commands, " ", arrows, the prompt, CR), with
// colliding proposals and targets that exist already, and looked-up words
// whose messages hold line breaks, proposals and ren lines; tagnix renames
// with y answers and its output is the log; some files are then removed or moved by
// hand. tagnix-undo must give every file that tagnix renamed, and no other,
// its own old name back, and its own log must take the folder back to where
// tagnix left it. Each folder's seed is printed; TAGNIX_ROUND_TRIP_SEED runs
// one seed again,
// and TAGNIX_UNDO_E2E_BINARY another tagnix-undo.
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "e2e.h"
#include "tags/tags.h"

namespace tagnix::e2e {
namespace {

const std::vector<std::string> TEXTS = {
    "Show",
    "x",
    "Tower of Druaga - Sword of Uruk - 04",
    "ren \"a.mkv\" \"b.mkv\"",
    "\" \"",
    " -> ",
    "->",
    "rename (y, default = n):  ",
    "a\rb",
    "ren \"",
    "\"",
    "y",
    "Left alone (line 3):",
};
const std::vector<std::string> TAGS = {"[1F2E3D4C]", "[x264]", "(AAC)", "[11]", "[22]", "[720p]", "[]"};
const std::vector<std::string> WORDS = {"a(1)", "b", "holiday-video-original", "renamed-by-someone-else"};
const std::vector<std::string> GROUPS = {"[G]", "[A]", "[Coalgirls]"};

struct variant {
  const char* what;
  bool verbose;
  bool with_stderr; // the log is made with 2>&1
};

class RoundTrip : public Folder {
protected:
  // The program, with its standard error in the same stream as 2>&1 keeps it
  // or apart; an exit status of 1 (tagnix-undo left a rename alone) counts
  // as 0, any other stays.
  outcome run_logged(const char* binary, std::vector<std::string> args, bool with_stderr, const std::string& input) {
    const char* script = with_stderr ? "\"$0\" \"$@\" 2>&1; s=$?; [ $s = 1 ] && exit 0; exit $s"
                                     : "\"$0\" \"$@\"; s=$?; [ $s = 1 ] && exit 0; exit $s";
    return run_shell(script, binary, args, input);
  }

  // The files of the work folder by content (each file's content is its own).
  std::map<std::string, std::string> names_by_content() const {
    std::map<std::string, std::string> state;
    for (const std::string& name : entries()) state[content(name)] = name;
    return state;
  }

  void round_trip(const variant& v, unsigned seed);
};

std::string random_name(std::mt19937& random) {
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  std::string name = random() % 2 ? pick(GROUPS) + (random() % 2 ? " " : "_") : "";
  for (unsigned n = 1 + random() % 3; n > 0; --n) name += pick(TEXTS) + (n > 1 ? (random() % 2 ? " " : "_") : "");
  for (unsigned n = random() % 3; n > 0; --n) name += (random() % 2 ? " " : "_") + pick(TAGS);
  return name + ".mkv";
}

void RoundTrip::round_trip(const variant& v, unsigned seed) {
  const char* other = std::getenv("TAGNIX_UNDO_E2E_BINARY");
  const std::string undo = other && *other ? other : TAGNIX_UNDO_BINARY;
  std::mt19937 random(seed);
  std::set<std::string> names;
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int i = 0; i < 8; ++i) {
    const std::string name = random_name(random);
    std::string proposed;
    switch (random() % 4) {
    case 0: // two names of one proposal
      names.insert(name.substr(0, name.size() - 4) + " [11].mkv");
      names.insert(name.substr(0, name.size() - 4) + " [22].mkv");
      break;
    case 1: // a name whose proposal is a ren command, and that command's new name
    {
      const std::string from = pick(WORDS) + ".mkv", to = pick(WORDS) + ".mkv";
      names.insert("ren \"" + from + "\" \"" + to + "\"" + pick(TAGS));
      names.insert(to);
      break;
    }
    case 2: // the proposal there already
      names.insert(name);
      if (strip(name, proposed) && !proposed.empty()) names.insert(proposed);
      break;
    default:
      names.insert(name);
    }
  }
  // Words looked up one by one that hold line breaks and what tagnix prints
  // for a rename of a file that is there: "Could not locate" shows them.
  // Some are files: a name with a line feed is never found.
  std::vector<std::string> hostile;
  for (unsigned n = random() % 3; n > 0; --n) {
    const std::string there = *std::next(names.begin(), static_cast<long>(random() % names.size()));
    const std::string free = "free " + std::to_string(random()) + ".mkv";
    const std::vector<std::string> pieces = {proposal(free, there),
                                             PROMPT + ren(free, there),
                                             "\r\n",
                                             "Could not locate file with:  ",
                                             "\" > tagnix.tmp\n (",
                                             " != ",
                                             ")",
                                             "\n  (could not open tagnix.tmp)"};
    std::string word = "x" + proposal(free, there) + PROMPT + ren(free, there);
    for (unsigned k = random() % 4; k > 0; --k) word += pick(pieces);
    hostile.push_back(word);
  }
  int number = 0;
  for (const std::string& name : names) touch(name, "file " + std::to_string(number++));
  for (const std::string& word : hostile)
    if (random() % 2) touch(word, "file " + std::to_string(number++));
  const std::map<std::string, std::string> before = names_by_content();

  std::vector<std::string> args = {"*.mkv"};
  if (v.verbose) args.push_back("v");
  std::string yes;
  for (std::size_t i = 0; i < names.size(); ++i) yes += "y\n";
  std::string log;
  const auto look_up = [&](const std::string& word) {
    std::vector<std::string> one = {word};
    if (v.verbose) one.push_back("v");
    log += run_logged(TAGNIX_BINARY, one, v.with_stderr, "y\n").out;
  };
  for (std::size_t i = 0; i < hostile.size() / 2; ++i) look_up(hostile[i]);
  log += run_logged(TAGNIX_BINARY, args, v.with_stderr, yes).out;
  for (std::size_t i = hostile.size() / 2; i < hostile.size(); ++i) look_up(hostile[i]);
  write_file(io_ / "tagnix.log", log);
  const std::map<std::string, std::string> after_tagnix = names_by_content();

  // By hand: some files removed or moved. Without standard error in the log a
  // refused rename reads like a done one, so only renamed files are touched.
  std::map<std::string, std::string> after_hand = after_tagnix;
  for (auto& [file, name] : after_hand) {
    const bool renamed = before.at(file) != name;
    if ((!renamed && !v.with_stderr) || random() % 3 != 0) continue;
    if (random() % 2) {
      fs::remove(work_ / name);
      name.clear();
    } else {
      const std::string moved = "moved " + std::to_string(random()) + ".avi";
      fs::rename(work_ / name, work_ / moved);
      name = moved;
    }
  }
  std::erase_if(after_hand, [](const auto& entry) { return entry.second.empty(); });
  ASSERT_EQ(names_by_content(), after_hand);

  // Every file that tagnix renamed and nobody touched gets its old name back.
  std::map<std::string, std::string> expected = after_hand;
  std::vector<std::string> asked;
  for (auto& [file, name] : expected)
    if (name == after_tagnix.at(file) && name != before.at(file)) {
      asked.push_back(PROMPT + ren(name, before.at(file)));
      name = before.at(file);
    }
  const outcome undone = run_logged(undo.c_str(), {(io_ / "tagnix.log").string()}, v.with_stderr, yes + yes + yes);
  EXPECT_EQ(names_by_content(), expected) << "the log:\n" << log << "\nthe undo:\n" << undone.out;
  for (const std::string& rename : asked) {
    SCOPED_TRACE(testing::PrintToString(rename));
    EXPECT_EQ(occurrences(undone.out, rename), 1u) << rename;
  }
  // No rename that it tried was refused: it asked about none it should not.
  EXPECT_EQ(occurrences(undone.out, "the rename did not happen."), 0u) << undone.out;
  // The summary counts the renames it did, on standard error.
  const std::string summary = "tagnix-undo: " + std::to_string(asked.size()) + " taken back, ";
  EXPECT_EQ(occurrences(v.with_stderr ? undone.out : undone.err, summary), 1u) << undone.err;
  if (v.with_stderr) {
    EXPECT_EQ(undone.err, "");
  }

  write_file(io_ / "undo.log", undone.out);
  const outcome redone = run_logged(undo.c_str(), {(io_ / "undo.log").string()}, v.with_stderr, yes + yes);
  EXPECT_EQ(names_by_content(), after_hand) << "the undo's log:\n" << undone.out << "\nits undo:\n" << redone.out;
}

TEST_F(RoundTrip, TakesBackWhatTagnixRenamedAndNothingElse) {
  const variant variants[] = {
      {"plain", false, false},
      {"with standard error", false, true},
      {"verbose", true, false},
      {"verbose, with standard error", true, true},
  };
  std::vector<unsigned> seeds = {1, 2, 3, 4, 5, 6, 7, 8};
  const char* chosen = std::getenv("TAGNIX_ROUND_TRIP_SEED");
  if (chosen && *chosen)
    seeds = {static_cast<unsigned>(std::strtoul(chosen, nullptr, 10))};
  else
    seeds.push_back(std::random_device{}());
  for (const variant& v : variants)
    for (unsigned seed : seeds) {
      SCOPED_TRACE(std::string(v.what) + ", seed " + std::to_string(seed));
      std::printf("round trip, %s, seed %u\n", v.what, seed);
      for (const std::string& name : entries()) fs::remove(work_ / name);
      round_trip(v, seed);
      if (HasFailure()) return;
    }
}

} // namespace
} // namespace tagnix::e2e
