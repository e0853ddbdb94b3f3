// The README's examples that run as written, read from the README itself, as
// the manual's examples of some tools are their tests.
//
// An example is a fenced block right after a marker line
//
//   <!-- example NAME -->            or   <!-- example NAME: SETUP -->
//
// Blocks of one NAME are one case: they run in order in one fresh folder.
// SETUP, a shell command, runs in that folder before the block (it makes the
// files the block needs). In the block, a line that begins with "$ " is a
// command, run as written by /bin/sh; the lines after it, up to the next
// command or the block's end, are the whole of what a terminal shows while it
// runs, standard error included. A line that begins with the prompt shows the
// answer typed there: the rest of the line, typed once the prompt is shown,
// and echoed by the terminal as it is on screen.
//
// A table right after the marker line `<!-- example proposals -->` shows
// proposals: in each row, the first two cells are a file name and the name
// that tagnix proposes for it, each in backquotes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tagnix::e2e {

struct example_command {
  std::string text;                      // what follows "$ "
  std::string output = {};               // what the terminal shows, answers included
  std::vector<std::string> answers = {}; // typed at each prompt, in order
};

struct example_block {
  std::size_t line = 0; // the README's line of the marker, from 1
  std::string setup = {};
  std::vector<example_command> commands = {};
};

struct example {
  std::string name;
  std::vector<example_block> blocks;
};

struct example_proposal {
  std::size_t line = 0; // the README's line of the row, from 1
  std::string name, proposed;
};

struct readme_examples {
  std::vector<example> examples;
  std::vector<example_proposal> proposals;
  std::vector<std::string> problems; // markers that mark no runnable block
};

// The text of a cell that is one code span, or none.
inline std::optional<std::string> code_cell(std::string_view cell) {
  while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  if (cell.size() < 2 || cell.front() != '`' || cell.back() != '`') return std::nullopt;
  cell = cell.substr(1, cell.size() - 2);
  if (cell.find('`') != std::string_view::npos) return std::nullopt;
  return std::string(cell);
}

// The rows of the table that begins at `lines[first]`: a header, a separator,
// then the rows up to the first line that is no row. Returns the line after
// the table.
inline std::size_t table_proposals(const std::vector<std::string>& lines, std::size_t first, readme_examples& found) {
  std::size_t at = first;
  for (; at < lines.size() && lines[at].starts_with("|"); ++at) {
    if (at < first + 2) continue; // the header and the separator
    const std::string& row = lines[at];
    const std::size_t second = row.find('|', 1), third = row.find('|', second + 1);
    const std::optional<std::string> name = code_cell(std::string_view(row).substr(1, second - 1));
    const std::optional<std::string> proposed =
        third == std::string::npos ? std::nullopt
                                   : code_cell(std::string_view(row).substr(second + 1, third - second - 1));
    if (!name || !proposed) {
      found.problems.push_back("line " + std::to_string(at + 1) + ": a row without a name and a proposal in code");
      continue;
    }
    found.proposals.push_back({at + 1, *name, *proposed});
  }
  if (at < first + 3) found.problems.push_back("line " + std::to_string(first) + ": no table after the marker");
  return at;
}

inline readme_examples examples_in(const std::string& readme, std::string_view prompt) {
  std::vector<std::string> lines;
  std::istringstream in(readme);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  readme_examples found;
  constexpr std::string_view open = "<!-- example ", close = " -->";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view marker = lines[i];
    if (!marker.starts_with(open)) continue;
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (!marker.ends_with(close)) {
      found.problems.push_back(where + "the marker does not end on its line");
      continue;
    }
    std::string_view words = marker.substr(open.size(), marker.size() - open.size() - close.size());
    if (words == "proposals") {
      i = table_proposals(lines, i + 1, found);
      continue;
    }
    example_block block{.line = i + 1};
    const std::size_t colon = words.find(": ");
    if (colon != std::string_view::npos) {
      block.setup = words.substr(colon + 2);
      words = words.substr(0, colon);
    }
    const std::string name(words);
    if (name.empty() ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos) {
      found.problems.push_back(where + "the example's name is not a word of letters and digits");
      continue;
    }
    const std::size_t fence_at = i + 1;
    const std::size_t indent = fence_at < lines.size() ? lines[fence_at].find("```") : std::string::npos;
    if (indent == std::string::npos || lines[fence_at].find_first_not_of(' ') != indent) {
      found.problems.push_back(where + "no fenced block on the next line");
      continue;
    }
    std::size_t end = fence_at + 1;
    for (; end < lines.size(); ++end) {
      const std::string& line = lines[end];
      if (line.size() >= indent && line.compare(indent, 3, "```") == 0) break;
      // The block's own indent goes; what is indented further keeps the rest.
      std::string_view text = line;
      std::size_t blanks = 0;
      while (blanks < indent && blanks < text.size() && text[blanks] == ' ') ++blanks;
      text.remove_prefix(blanks);
      if (text.starts_with("$ ")) {
        block.commands.push_back({.text = std::string(text.substr(2))});
        continue;
      }
      if (block.commands.empty()) break;
      example_command& command = block.commands.back();
      command.output.append(text).append("\n");
      if (text.starts_with(prompt)) command.answers.emplace_back(text.substr(prompt.size()));
    }
    if (end == lines.size() || block.commands.empty()) {
      found.problems.push_back(where + "the block does not begin with a command (\"$ \") or never ends");
      continue;
    }
    i = end;
    auto same =
        std::find_if(found.examples.begin(), found.examples.end(), [&](const example& e) { return e.name == name; });
    if (same == found.examples.end()) same = found.examples.insert(found.examples.end(), example{name, {}});
    same->blocks.push_back(std::move(block));
  }
  return found;
}

} // namespace tagnix::e2e
