// Fuzz target for the tag engine: every input is a file name. Besides not
// crashing, strip and what_is must keep the properties checked below, with
// the trace on and off.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tags/tags.h"

namespace {

using namespace tagnix;

bool is_opener(char c) { return c == '{' || c == '[' || c == '<' || c == '('; }
bool is_closer(char c) { return c == '}' || c == ']' || c == '>' || c == ')'; }

[[noreturn]] void fail(const char* property, std::string_view name) {
  std::fprintf(stderr, "property broken: %s\nname (%zu bytes): ", property, name.size());
  std::fwrite(name.data(), 1, name.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void check(bool holds, const char* property, std::string_view name) {
  if (!holds) fail(property, name);
}

// The trace goes into one string through one stream that lives as long as
// the process: a stream per call would cost more than the calls themselves.
std::string sink;

std::FILE* trace_sink() {
  static std::FILE* stream = [] {
    cookie_io_functions_t io{};
    io.write = [](void*, const char* data, std::size_t size) -> ssize_t {
      sink.append(data, size);
      return static_cast<ssize_t>(size);
    };
    std::FILE* f = fopencookie(nullptr, "w", io);
    if (!f) std::abort();
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
  }();
  return stream;
}

// Runs `call` with the trace on or off and returns what it wrote to the trace.
template <typename Call> std::string traced(bool trace_on, Call call) {
  sink.clear();
  trace_out = trace_sink();
  verbose = trace_on;
  call();
  verbose = false;
  trace_out = stdout;
  return sink;
}

struct stripped {
  int result;
  std::string proposed;
  std::string trace;
};

stripped run_strip(std::string_view name, bool trace_on) {
  stripped s{0, "\x01untouched", {}};
  s.trace = traced(trace_on, [&] { s.result = strip(name, s.proposed); });
  return s;
}

// Some opener has no closer anywhere after it: the last opener stands behind
// the last closer.
bool has_unclosed_opener(std::string_view name) {
  const std::size_t opener = name.find_last_of("{[<(");
  if (opener == std::string_view::npos) return false;
  const std::size_t closer = name.find_last_of("}]>)");
  return closer == std::string_view::npos || closer < opener;
}

bool is_subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

// Every byte of the proposal comes from the name, in the name's order; a tag
// at offset 0 may instead stand, after one blank of its own, anywhere in it.
bool comes_from(std::string_view proposed, std::string_view name) {
  if (name.empty() || !is_opener(name[0])) return is_subsequence(proposed, name);
  std::size_t exit = 1;
  while (!is_closer(name[exit])) ++exit;
  const std::string group = " " + std::string(name.substr(0, exit + 1));
  const std::string_view rest = name.substr(exit + 1);
  for (std::size_t at = proposed.find(group); at != std::string_view::npos; at = proposed.find(group, at + 1)) {
    std::string without(proposed.substr(0, at));
    without += proposed.substr(at + group.size());
    if (is_subsequence(without, rest)) return true;
  }
  return false;
}

// The name that ran before, so that each trace is also compared with one
// taken after a different name.
std::string previous;

void check_strip(std::string_view name) {
  const stripped quiet = run_strip(name, false);
  check(quiet.trace.empty(), "nothing is traced with verbose off", name);
  check(quiet.result == (has_unclosed_opener(name) ? 0 : 1), "result 0 exactly when an opener has no closer after it",
        name);
  if (quiet.result == 0) {
    check(quiet.proposed == "\x01untouched", "a failed strip leaves the proposal untouched", name);
  } else {
    check(quiet.proposed.size() <= name.size() + 1, "the proposal is at most one byte longer", name);
    if (name.find_first_of("{[<(") == std::string_view::npos)
      check(quiet.proposed == name, "without tags the proposal is the name", name);
    check(comes_from(quiet.proposed, name), "every byte of the proposal comes from the name", name);
  }

  const stripped loud = run_strip(name, true);
  check(loud.result == quiet.result && loud.proposed == quiet.proposed, "the trace changes no result", name);
  check(name.empty() || !loud.trace.empty(), "verbose traces every name", name);

  run_strip(previous, true);
  check(run_strip(name, true).trace == loud.trace, "the trace is the same whatever ran before", name);
  previous.assign(name);
}

void check_what_is(std::string_view text, int entry) {
  tag_kind quiet = TAG_UNKNOWN, loud = TAG_UNKNOWN;
  check(traced(false, [&] { quiet = what_is(text, entry); }).empty(), "nothing is traced with verbose off", text);
  check(quiet == TAG_UNKNOWN || quiet == TAG_GROUP || quiet == TAG_CHECKSUM || quiet == TAG_FORMAT,
        "one of the four kinds", text);
  check((quiet == TAG_GROUP) == (entry == 0), "a group tag exactly at offset 0", text);
  const std::string trace = traced(true, [&] { loud = what_is(text, entry); });
  check(loud == quiet, "the trace changes no result", text);
  check(!trace.empty() && trace.back() == '\n', "the classifier's trace ends its line", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  check_strip(name);
  // The same bytes as one tag text, at an offset taken from the first byte.
  if (size > 0) check_what_is(name.substr(1), data[0] % 4 == 0 ? 0 : data[0]);
  return 0;
}
