// Fuzz target for tagnix-undo's log reader: every input is a whole log, any
// bytes at all, taken as UTF-8 or UTF-16 LE by its byte-order mark as the
// program takes it. Every rename it reads must stand in the log as tagnix prints
// one: its proposal on the line or two before the prompt, laid out by the
// names' length, then the prompt, then the rename command of the same names
// (on the prompt's line, or on the next after an answer beginning with y);
// a refusal it tells is the line after the command, one of the known texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"
#include "platform/lock_holder.h"
#include "platform/messages.h"
#include "undo/log_text.h"
#include "undo/ren_log.h"

namespace {

using namespace tagnix;

[[noreturn]] void fail(const char* property, std::string_view log) {
  std::fprintf(stderr, "property broken: %s\nlog (%zu bytes): ", property, log.size());
  std::fwrite(log.data(), 1, log.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void check(bool holds, const char* property, std::string_view log) {
  if (!holds) fail(property, log);
}

// Line `i` (from 0) is `expected`, with or without the CR of a CR LF.
bool line_is(const std::vector<std::string_view>& lines, std::size_t i, std::string_view expected) {
  if (i >= lines.size()) return false;
  const std::string_view line = lines[i];
  return line == expected || (line.size() == expected.size() + 1 && line.starts_with(expected) && line.ends_with('\r'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = undo::log_text(std::string(reinterpret_cast<const char*>(data), size));
  const std::string_view log = text;
  std::vector<std::string_view> lines;
  for (std::string_view rest = log; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }

  std::size_t last = 0;
  for (const undo::logged_rename& r : undo::renames(log)) {
    const std::string_view old_name = r.names.old_name, new_name = r.names.new_name;
    check(!old_name.empty() && !new_name.empty(), "both names are there", log);
    check(r.number > last && r.number <= lines.size(), "renames stand in log order, on lines of the log", log);
    last = r.number;
    const std::size_t ren_at = r.number - 1;
    const std::string command = ren_line(old_name, new_name);
    std::size_t prompt_at;
    if (line_is(lines, ren_at, std::string(PROMPT) + command)) {
      prompt_at = ren_at;
    } else {
      check(line_is(lines, ren_at, command), "the command of the two names is the line", log);
      check(ren_at >= 1 && lines[ren_at - 1].starts_with(std::string(PROMPT) + "y"), "a yes to the prompt before it",
            log);
      prompt_at = ren_at - 1;
    }
    // The proposal, without its first line break, line by line.
    const std::string shown = proposal(old_name, new_name).substr(1);
    const std::size_t shown_lines = on_one_line(old_name, new_name) ? 1 : 2;
    check(prompt_at >= shown_lines, "a proposal before the prompt", log);
    std::size_t from = 0;
    for (std::size_t i = prompt_at - shown_lines; i < prompt_at; ++i) {
      const std::size_t end = shown.find('\n', from);
      check(line_is(lines, i, std::string_view(shown).substr(from, end - from)), "the proposal of the two names", log);
      from = end + 1;
    }
    if (!r.refusal.empty()) {
      // The folder lock's messages may stand between.
      std::size_t at = ren_at + 1;
      while (
          at < lines.size() &&
          platform::is_lock_message(lines[at].ends_with('\r') ? lines[at].substr(0, lines[at].size() - 1) : lines[at]))
        ++at;
      check(line_is(lines, at, r.refusal), "the refusal is the next line but the lock's messages", log);
      bool known = false;
      platform::each_ren_refusal([&](std::string_view text) { known = known || text == r.refusal; });
      check(known, "the refusal is one of the interpreter's", log);
    }
  }
  return 0;
}
