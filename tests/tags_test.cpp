#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tags/tags.h"

namespace tagnix {
namespace {

// Runs `body` with verbose on and returns everything it traced.
template <typename Body> std::string traced(Body body) {
  std::FILE* sink = std::tmpfile();
  std::FILE* saved = trace_out;
  trace_out = sink;
  verbose = true;
  body();
  verbose = false;
  trace_out = saved;
  std::string text;
  std::rewind(sink);
  for (int c; (c = std::getc(sink)) != EOF;) text += static_cast<char>(c);
  std::fclose(sink);
  return text;
}

struct kind_case {
  const char* text;
  int entry;
  tag_kind kind;
};

TEST(WhatIs, ClassifiesByTheFirstRuleThatApplies) {
  const kind_case cases[] = {
      {"Group", 0, TAG_GROUP},
      {"1A2B3C4D", 0, TAG_GROUP},
      {"", 0, TAG_GROUP},
      {"x264", 0, TAG_GROUP},
      {"2004", 5, TAG_CHECKSUM},
      {"", 5, TAG_CHECKSUM},
      {"deadbeef", 5, TAG_CHECKSUM},
      {"AbC123", 5, TAG_CHECKSUM},
      {"aac", 5, TAG_CHECKSUM},
      {"AAC", 5, TAG_CHECKSUM},
      {"AAC 2.0", 5, TAG_FORMAT},
      {"x264 AAC", 5, TAG_FORMAT},
      {"mp3", 5, TAG_FORMAT},
      {"MP3", 5, TAG_UNKNOWN},
      {"H.264", 5, TAG_UNKNOWN},
      {"Xvid", 5, TAG_UNKNOWN},
      {"DIVX", 5, TAG_UNKNOWN},
      {"h.264", 5, TAG_FORMAT},
      {"XviD", 5, TAG_FORMAT},
      {"XVID", 5, TAG_FORMAT},
      {"XViD", 5, TAG_FORMAT},
      {"xvid", 5, TAG_FORMAT},
      {"DivX", 5, TAG_FORMAT},
      {"divx", 5, TAG_FORMAT},
      {"720p.x264", 5, TAG_FORMAT},
      {"xvi", 5, TAG_UNKNOWN},
      {"DivX5", 5, TAG_FORMAT},
      {"wmv9", 5, TAG_FORMAT},
      {"BD 1080p H264 FLAC", 5, TAG_FORMAT},
      {"1080p", 5, TAG_UNKNOWN},
      {"CRC 1A2B3C4D", 5, TAG_UNKNOWN},
      {"\xC3", 5, TAG_UNKNOWN},
  };
  for (const kind_case& c : cases) {
    SCOPED_TRACE("text " + testing::PrintToString(std::string(c.text)) + " at " + std::to_string(c.entry));
    EXPECT_EQ(what_is(c.text, c.entry), c.kind) << "text \"" << c.text << "\" at " << c.entry;
  }
}

struct trace_case {
  const char* text;
  int entry;
  const char* trace;
};

TEST(WhatIs, TracesEveryMatchInPositionOrder) {
  const trace_case cases[] = {
      {"Group", 0, "what_is:  Prefix, probably a group name.\n"},
      {"x264", 0, "what_is:  Prefix, probably a group name.\n"},
      {"Group", 5,
       "what_is:  \"Group\", len = 5\n"
       "what_is:  Unknown.\n"},
      {"2004", 5,
       "what_is:  \"2004\", len = 4\n"
       "what_is:  Contains only hex digits, probably a checksum.\n"},
      {"", 5,
       "what_is:  \"\", len = 0\n"
       "what_is:  Contains only hex digits, probably a checksum.\n"},
      {"x264 AAC", 5,
       "what_is:  \"x264 AAC\", len = 8\n"
       "what_is:  x264 AAC == x264\n"
       "what_is:  AAC == AAC\n"
       "what_is:  Contains format string, probably a format.\n"},
      {"mp3mp3", 5,
       "what_is:  \"mp3mp3\", len = 6\n"
       "what_is:  mp3mp3 == mp3\n"
       "what_is:  mp3 == mp3\n"
       "what_is:  Contains format string, probably a format.\n"},
      {"XVID-XViD", 5,
       "what_is:  \"XVID-XViD\", len = 9\n"
       "what_is:  XVID-XViD == XVID\n"
       "what_is:  XViD == XViD\n"
       "what_is:  Contains format string, probably a format.\n"},
      {"xvi", 5,
       "what_is:  \"xvi\", len = 3\n"
       "what_is:  Unknown.\n"},
  };
  for (const trace_case& c : cases) {
    SCOPED_TRACE("text " + testing::PrintToString(std::string(c.text)) + " at " + std::to_string(c.entry));
    EXPECT_EQ(traced([&] { what_is(c.text, c.entry); }), c.trace) << "text \"" << c.text << "\" at " << c.entry;
  }
}

struct strip_case {
  std::string name;
  int result;
  std::string proposed; // ignored when result is 0
};

std::string thirty_two_tags() {
  std::string name = "x";
  for (int i = 0; i < 32; ++i) {
    name += i < 10 ? "[0" : "[";
    name += std::to_string(i);
    name += ']';
  }
  return name + ".mkv";
}

TEST(Strip, RebuildsTheName) {
  const strip_case cases[] = {
      {"[Group] Show - 01 [1A2B3C4D].mkv", 1, "Show - 01 [Group].mkv"},
      {"Movie (2004).avi", 1, "Movie.avi"},
      {"(2004) Movie.avi", 1, "Movie (2004).avi"},
      {"  [Group] Show.mkv", 1, "[Group] Show.mkv"},
      {"{Group} Show.mkv", 1, "Show {Group}.mkv"},
      {"Show [].mkv", 1, "Show.mkv"},
      {"Show [Special] 01.mkv", 1, "Show [Special] 01.mkv"},
      {"Show - 01 [720p][ABCD1234].mkv", 1, "Show - 01 [720p].mkv"},
      {"Show [ABCD1234][x264].mkv", 1, "Show.mkv"},
      {"Show [Special][x264].mkv", 1, "Show [Special].mkv"},
      {"Show [x264] [AAC].mkv", 1, "Show.mkv"},
      {"Show [ABCD1234] [Special].mkv", 1, "Show  [Special].mkv"},
      {"Show [ABCD1234]", 1, "Show"},
      {"[Group] Show [ABCD1234]", 1, "Show [Group]"},
      {"[Group]_Show.mkv", 1, "Show [Group].mkv"},
      {"Show_01_[ABCD1234]_.mkv", 1, "Show_01.mkv"},
      {"Show [Vol.2] 01 [ABCD1234].mkv", 1, "Show [Vol.2] 01 .mkv"},
      {"Show [h.264].mkv", 1, "Show.mkv"},
      {"[Grp.X] Show.mkv", 1, "Show [Grp.X].mkv"},
      {"Show.part1 [ABCD1234].mkv", 1, "Show.part1 .mkv"},
      {"Show.mkv [ABCD1234]", 1, "Show.mkv "},
      {"[Group].mkv", 1, " [Group].mkv"},
      {"[Group]", 1, " [Group]"},
      {"[Group][Special]Show.mkv", 1, "[Special]Show [Group].mkv"},
      {"Show (x264].mkv", 1, "Show.mkv"},
      {"Show [a)b] 01.mkv", 1, "Show b] 01.mkv"},
      {"Show [a(b] 01.mkv", 1, "Show [a(b] 01.mkv"},
      {"Show] 01.mkv", 1, "Show] 01.mkv"},
      {"Show (Part 1.mkv", 0, ""},
      {"Show (", 0, ""},
      {"Show.mkv", 1, "Show.mkv"},
      {"", 1, ""},
      {"  _Show_ .mkv", 1, "  _Show_ .mkv"}, // no tag: nothing is tidied
      {thirty_two_tags(), 1, "x.mkv"},
  };
  for (const strip_case& c : cases) {
    SCOPED_TRACE("name " + testing::PrintToString(c.name));
    std::string proposed = "untouched";
    EXPECT_EQ(strip(c.name, proposed), c.result) << "name \"" << c.name << "\"";
    EXPECT_EQ(proposed, c.result ? c.proposed : "untouched") << "name \"" << c.name << "\"";
  }
}

TEST(Strip, LeavesOutEveryRecognisedTagOfALongName) {
  // 200 tags, every other one recognised: each is left out or kept, however
  // many a name holds.
  std::string name = "[Grp] Show";
  std::string expected = "Show";
  for (int i = 0; i < 200; ++i) {
    name += i % 2 ? "[ABCD]" : "[Special]";
    if (i % 2 == 0) expected += "[Special]";
  }
  name += "[x264].mkv";
  std::string proposed;
  ASSERT_EQ(strip(name, proposed), 1);
  EXPECT_EQ(proposed, expected + " [Grp].mkv");
}

// A tag must be found at every offset, behind bytes next to the brackets in
// value and bytes above 127.
TEST(Strip, FindsATagAtEveryOffset) {
  const std::string filler = "aZ\\;\xc3\xa9|=z^";
  for (const char* pair : {"[]", "()", "{}", "<>", "(]"}) {
    SCOPED_TRACE(std::string("tag ") + pair);
    for (std::size_t offset = 1; offset <= 20; ++offset) {
      SCOPED_TRACE("at offset " + std::to_string(offset));
      std::string prefix;
      for (std::size_t i = 0; i < offset; ++i) prefix += filler[i % filler.size()];
      const std::string tag = std::string(1, pair[0]) + "ABCD" + pair[1];
      std::string proposed;
      EXPECT_EQ(strip(prefix + tag + " x" + filler + ".mkv", proposed), 1) << prefix;
      EXPECT_EQ(proposed, prefix + " x" + filler + ".mkv") << prefix;
      EXPECT_EQ(strip(prefix + tag.substr(0, 5) + filler + filler, proposed), 0) << prefix;
    }
  }
}

TEST(Strip, GrowsByOneByteAtMost) {
  const std::string name = "[G]" + std::string(996, 'a');
  std::string proposed;
  ASSERT_EQ(strip(name, proposed), 1);
  EXPECT_EQ(proposed.size(), name.size() + 1);
  EXPECT_EQ(proposed, std::string(996, 'a') + " [G]");
}

TEST(Strip, TracesEachTag) {
  std::string proposed;
  const std::string trace = traced([&] { EXPECT_EQ(strip("Show [ABCD1234].mkv", proposed), 1); });
  EXPECT_EQ(proposed, "Show.mkv");
  EXPECT_EQ(trace,
            "Show [ABCD1234].mkv\n"
            "     ^\nFound entry (offset = 5, char = [).\n"
            "\n"
            "Show [ABCD1234].mkv\n"
            "              ^\nFound exit (offset = 14, char = ]).\n"
            "what_is:  \"ABCD1234\", len = 8\n"
            "what_is:  Contains only hex digits, probably a checksum.\n"
            "Saved as tag 0\n"
            "\n");
}

TEST(Strip, TracesAnOpenerWithoutCloserWithoutALineBreak) {
  std::string proposed = "untouched";
  const std::string trace = traced([&] { EXPECT_EQ(strip("[G] Show (Part 1.mkv", proposed), 0); });
  EXPECT_EQ(proposed, "untouched");
  EXPECT_EQ(trace,
            "[G] Show (Part 1.mkv\n"
            "^\nFound entry (offset = 0, char = [).\n"
            "\n"
            "[G] Show (Part 1.mkv\n"
            "  ^\nFound exit (offset = 2, char = ]).\n"
            "what_is:  Prefix, probably a group name.\n"
            "Saved as tag 0\n"
            "\n"
            "[G] Show (Part 1.mkv\n"
            "         ^\nFound entry (offset = 9, char = ().\n"
            "\n"
            "strip:  '(', couldn't find matching exit.");
}

TEST(Strip, TracesANameWithoutTags) {
  std::string proposed;
  EXPECT_EQ(traced([&] { strip("Show.mkv", proposed); }), "No tags to strip.\n");
}

TEST(Strip, PrintsNothingWhenQuiet) {
  std::FILE* sink = std::tmpfile();
  std::FILE* saved = trace_out;
  trace_out = sink;
  std::string proposed;
  strip("[Group] Show (x264) [ABCD1234].mkv", proposed);
  strip("Show (", proposed);
  trace_out = saved;
  EXPECT_EQ(std::ftell(sink), 0);
  std::fclose(sink);
}

} // namespace
} // namespace tagnix
