// Hostile names drawn at random with a fixed seed, through tagnix.exe and
// Wine's real cmd.exe in a console: every name is renamed to exactly its
// proposal, nothing else appears in the folder, and a pattern lists only what
// the wildcard rules allow. A text that reached the interpreter as syntax
// would run `md INJECTED` or expand a variable, and be seen.
//
// Under Wine, as on Windows, a name may begin with blanks or dots (.ci/wine.sh
// has Wine show dot files, which it otherwise hides) but not end with either,
// and holds none of " * ? : < > | / \ or 0x01-0x1F: no tabs.
#include <map>
#include <random>
#include <set>

#include "platform/dir_match.h"
#include "tags/tags.h"
#include "wine.h"

namespace tagnix::e2e {
namespace {

// What `md INJECTED` in a name or pattern would create if it ran.
const char* const SENTINEL = "INJECTED";

// cmd.exe's syntax characters that a name may hold, blanks, letters beyond
// ASCII (never two cases of one letter: Wine folds them, the oracle does not),
// the fullwidth signs that a best-fit code page turns into " & %, and texts
// that would expand or run something outside double quotes.
const std::vector<std::string> NAME_CHARACTERS = {"%", "!",    "^", "&",  "(",  ")",  ";", ",", "=", "@", " ",
                                                  " ", ".",    "'", "+",  "[",  "]",  "~", "$", "#", "é", "ß",
                                                  "Ω", "東京", "ё", "＂", "＆", "％", "a", "Z", "0"};
const std::vector<std::string> NAME_TEXTS = {
    "%PATH%", "!PATH!", "%%", "%~0", "%1", "%cd:~,%", "%TAGNIX_SET%", "&md INJECTED", "^&md INJECTED", "(md INJECTED)"};

// Where a name may begin, and the tags that give it a proposal (as does a
// group tag in front).
const std::vector<std::string> LEADS = {"", "", "", " ", ".", "..", " .", "@", "&"};
const std::vector<std::string> TAGS = {" [ABCD1234]", " (x264)", " [h264 AAC]"};
const std::vector<std::string> EXTENSIONS = {".mkv", ".avi", ".MP4", ""};

std::string folded(std::string s) {
  for (char& c : s) c = platform::fold(c);
  return s;
}

// Windows keeps the name as it is: nothing it forbids, no trailing dot or
// blank, not a device, short enough for MAX_PATH with the folder's path.
bool windows_name(const std::string& name) {
  if (name.empty() || name.size() > 180 || name.back() == '.' || name.back() == ' ') return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*?:<>|/\\").find(c) != std::string_view::npos)
      return false;
  const std::string stem = folded(name.substr(0, name.find('.')));
  for (const char* device : {"con", "prn", "aux", "nul", "com1", "com2", "com3", "lpt1", "lpt2", "lpt3"})
    if (stem == device) return false;
  return true;
}

template <typename T> const T& pick(std::mt19937& random, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

// `count` names, each with a proposal that Windows keeps as it is and that
// no other name or proposal takes (letter case aside). A number keeps the
// names apart.
std::map<std::string, std::string> draw_names(std::mt19937& random, int count) {
  std::map<std::string, std::string> proposals;
  std::set<std::string> taken;
  for (int n = 0; static_cast<int>(proposals.size()) < count; ++n) {
    std::string body = pick(random, LEADS);
    const int pieces = std::uniform_int_distribution<int>(1, 10)(random);
    for (int i = 0; i < pieces; ++i)
      body += pick(random, std::bernoulli_distribution(0.2)(random) ? NAME_TEXTS : NAME_CHARACTERS);
    body += " " + std::to_string(n);
    const bool group = std::bernoulli_distribution(0.25)(random);
    const std::string name = (group ? "[G] " + body : body + pick(random, TAGS)) + pick(random, EXTENSIONS);
    std::string proposed;
    if (!windows_name(name) || !strip(name, proposed) || proposed == name || !windows_name(proposed)) continue;
    if (taken.count(folded(name)) || taken.count(folded(proposed))) continue;
    taken.insert(folded(name));
    taken.insert(folded(proposed));
    proposals[name] = proposed;
  }
  return proposals;
}

// The lines of a listing the interpreter wrote.
std::vector<std::string> lines(const std::string& listing) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = listing.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(listing.substr(at));
      break;
    }
    out.push_back(listing.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// The reviews one after the other as `expected` has them, the first that
// differs named whole.
void expect_reviews(const std::string& out, const std::vector<std::pair<std::string, std::string>>& expected,
                    const std::string& context = "") {
  std::size_t at = 0;
  for (const auto& [name, text] : expected) {
    const std::string want = crlf(text);
    if (out.compare(at, want.size(), want) != 0) {
      ADD_FAILURE() << context << "the review of " << testing::PrintToString(name) << " differs:\nexpected "
                    << testing::PrintToString(want) << "\nprinted  "
                    << testing::PrintToString(out.substr(at, want.size() + 80));
      return;
    }
    at += want.size();
  }
  EXPECT_EQ(out.substr(at), "") << context << "after the last review";
}

class WineRandom : public Wine {
protected:
  // A variable that a name's %TAGNIX_SET% would expand to if a % got through.
  scoped_env set_{"TAGNIX_SET", "EXPANDED"};
};

// Each name once in single-file mode, which takes it from the command line,
// or in a batch in multiple file mode, which takes it from the interpreter's
// listing; every proposal taken.
TEST_F(WineRandom, RenamesEveryNameToItsProposal) {
  std::mt19937 random(13);
  const std::map<std::string, std::string> proposals = draw_names(random, static_cast<int>(sized(300)));
  std::vector<std::pair<std::string, std::string>> all(proposals.begin(), proposals.end());
  std::shuffle(all.begin(), all.end(), random);

  const std::size_t singles = sized(60);
  for (std::size_t i = 0; i < singles; ++i) {
    const auto& [name, proposed] = all[i];
    const std::string shown = testing::PrintToString(name);
    touch(name, name);
    remove_listings();
    const outcome r = run_in_console({name}, "y\n");
    EXPECT_EQ(r.out, crlf(renamed(name, proposed))) << "name " << shown << "\nconsole: " << r.err;
    EXPECT_EQ(entries(), std::vector<std::string>{proposed}) << "name " << shown;
    EXPECT_EQ(content(proposed), name) << "name " << shown;
    for (const std::string& left : entries()) fs::remove_all(work_ / left);
    if (HasFailure()) return; // the first name that fails is the one to look at
  }

  const std::size_t batch = 80;
  for (std::size_t first = singles; first < all.size(); first += batch) {
    std::map<std::string, std::string> these;
    for (std::size_t i = first; i < std::min(first + batch, all.size()); ++i) {
      these.insert(all[i]);
      touch(all[i].first, all[i].first);
    }
    remove_listings();
    std::string answers;
    for (std::size_t i = 0; i < these.size(); ++i) answers += "y\n";
    const outcome r = run_in_console({"*"}, answers, {.seconds = 300});

    // The listing holds every name once, and itself: its redirection comes first.
    const std::vector<std::string> listed = lines(content("tagnix2.tmp"));
    std::multiset<std::string> want{"tagnix2.tmp"};
    for (const auto& [name, proposed] : these) want.insert(name);
    EXPECT_EQ(std::multiset<std::string>(listed.begin(), listed.end()), want);
    std::vector<std::pair<std::string, std::string>> reviews;
    for (const std::string& name : listed)
      reviews.emplace_back(name, these.count(name) ? renamed(name, these.at(name)) : nothing_to_do(name));
    expect_reviews(r.out, reviews);

    std::vector<std::string> after;
    for (const auto& [name, proposed] : these) {
      after.push_back(proposed);
      EXPECT_EQ(content(proposed), name) << "name " << testing::PrintToString(name);
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(entries(), after) << "console: " << r.err;
    for (const std::string& left : entries()) fs::remove_all(work_ / left);
    if (HasFailure()) return;
  }
  EXPECT_FALSE(exists(SENTINEL));
}

// What a pattern is drawn from: the interpreter's syntax characters (also
// those no name can hold) and letters, between wildcards. Every piece of a
// pattern also holds one of , ; = + [ ], which no 8.3 short name can: Wine
// (like Windows) matches a pattern against a name's short form too, so this
// way only the long name can match. Under Wine, < and > are plain
// characters, where Windows takes them as wildcards of its own.
const std::vector<std::string> PATTERN_CHARACTERS = {"%", "!", "^", "&", "|", "<",  ">",  "(", ")",
                                                     ";", ";", ",", ",", "=", "=",  "@",  "+", "[",
                                                     "[", "]", "]", " ", "é", "＆", "％", "a", "0"};
const std::vector<std::string> PATTERN_TEXTS = {"%PATH%", "%TAGNIX_SET%", "&md INJECTED"};
const std::vector<std::string> WILDCARDS = {"*", "*", "*", "?*", "", ""};

std::vector<std::string> pattern_pieces(const std::string& pattern) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t end = std::min(pattern.find(' ', at), pattern.size());
    if (end > at) pieces.push_back(pattern.substr(at, end - at));
    at = end + 1;
  }
  return pieces;
}

std::string draw_pattern(std::mt19937& random) {
  for (;;) {
    std::string pattern = "*";
    const int pieces = std::uniform_int_distribution<int>(1, 3)(random);
    for (int i = 0; i < pieces; ++i)
      pattern += pick(random, std::bernoulli_distribution(0.1)(random) ? PATTERN_TEXTS : PATTERN_CHARACTERS) +
                 pick(random, WILDCARDS);
    pattern += "*";
    bool long_only = true;
    for (const std::string& piece : pattern_pieces(pattern))
      long_only = long_only && piece.find_first_of(",;=+[]") != std::string::npos;
    if (long_only) return pattern;
  }
}

// Each pattern lists every name once per piece that matches it, by the
// wildcard rules, and nothing else; every answer is n. A pattern with a
// double quote could end the quotes around its pieces: it runs nothing.
TEST_F(WineRandom, APatternListsOnlyWhatItMatches) {
  std::mt19937 random(1313);
  const std::map<std::string, std::string> proposals = draw_names(random, 60);
  for (const auto& [name, proposed] : proposals) touch(name, name);
  const std::vector<std::string> before = entries();
  const std::string answers = [] {
    std::string a;
    for (int i = 0; i < 400; ++i) a += "n\n";
    return a;
  }();

  // Never fewer than ten: every fifth pattern has a second one, every tenth
  // a double quote.
  for (std::size_t k = 0; k < std::max<std::size_t>(10, sized(30)); ++k) {
    std::string pattern = draw_pattern(random);
    if (k % 5 == 4) pattern += " " + draw_pattern(random);
    if (k % 10 == 9) pattern.insert(std::uniform_int_distribution<std::size_t>(1, pattern.size())(random), "\"");
    const std::string shown = testing::PrintToString(pattern);
    remove_listings();
    const outcome r = run_in_console({pattern}, answers, {.seconds = 120});

    std::multiset<std::string> want;
    if (pattern.find('"') == std::string::npos)
      for (const std::string& piece : pattern_pieces(pattern))
        for (const auto& [name, proposed] : proposals)
          if (platform::wildcard_match(piece, name)) want.insert(name);
    const std::vector<std::string> listed = lines(content("tagnix2.tmp"));
    EXPECT_EQ(std::multiset<std::string>(listed.begin(), listed.end()), want) << "pattern " << shown;
    std::vector<std::pair<std::string, std::string>> reviews;
    for (const std::string& name : listed)
      reviews.emplace_back(name, proposals.count(name) ? asked(name, proposals.at(name)) : nothing_to_do(name));
    expect_reviews(r.out, reviews, "pattern " + shown + ": ");
    EXPECT_EQ(entries(), before) << "pattern " << shown;
    if (HasFailure()) return;
  }
  EXPECT_FALSE(exists(SENTINEL));
}

} // namespace
} // namespace tagnix::e2e
