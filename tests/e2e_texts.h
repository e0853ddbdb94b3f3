// The program's texts as the end-to-end tests expect them, each defined once.
// They end lines with LF, as the POSIX build prints them; crlf() gives the
// form the Windows build prints (its C runtime writes stdout in text mode).
#pragma once

#include <string>
#include <string_view>

namespace tagnix::e2e {

inline const std::string PROMPT = "rename (y, default = n):  ";
inline const std::string NOTHING_TO_DO = "Nothing to do.\n";
inline const std::string NO_TAGS = "No tags to strip.\n";
inline const std::string MULTIPLE_MODE = "Multiple file mode.\n";

// What the POSIX build says on stderr, as the interpreter would.
inline const std::string DUPLICATE = "A duplicate file name exists, or the file cannot be found.\n";
inline const std::string DENIED = "Access is denied.\n";
inline const std::string FILE_NOT_FOUND = "File Not Found\n";
inline const std::string NO_SPACE = "There is not enough space on the disk.\n";
inline const std::string BAD_NAME = "The filename, directory name, or volume label syntax is incorrect.\n";
inline const std::string TOO_LONG = "The filename or extension is too long.\n";
inline const std::string SYNTAX = "The syntax of the command is incorrect.\n";
inline const std::string NO_MEMORY = "Not enough memory resources are available to process this command.\n";
inline const std::string CANNOT_OPEN = "The system cannot open the file.\n";
inline const std::string NO_PATH = "The system cannot find the path specified.\n";
inline const std::string DEVICE_ERROR = "The request could not be performed because of an I/O device error.\n";
// A rename of more than one step that could not be undone: where the file is.
inline std::string under_both_names(const std::string& from, const std::string& to) {
  return "The file is now under both names, \"" + from + "\" and \"" + to + "\".\n";
}
inline std::string now_named(const std::string& name) { return "The file is now named \"" + name + "\".\n"; }
// Wine's ren when the target exists (Windows says DUPLICATE).
inline const std::string WINE_REFUSES = "File already exists.\r\n\r\n";
// Wine's interpreter when a file it would write is open in a way that shares
// no write (Windows: "The process cannot access the file because it is being
// used by another process.").
inline const std::string WINE_SHARING = "Sharing violation.\r\n\r\n";

// The text with every LF as CR LF.
inline std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The usage text, shown when the program is given no word.
inline std::string usage(std::string_view version) {
  return "TAGNIX.EXE - filename stripper VERSION:  " + std::string(version) +
         "\n"
         "usage:  <filename or \"*.[avi/mkv/mp4]\"> [verbose] [multiple]\n"
         "\n"
         "TAGNIX is a filename 'stripper' that will attempt to identify and remove\n"
         "unnecessary 'tags' from the filename.  It will identify most hexadecimal\n"
         "checksums and format identifiers.  If a tag cannot be identified, it will\n"
         "ignore it.  When a group tags is used to prefix a file description, it will\n"
         "attempt to move the group tag into the postfix position.  TAGNIX will always\n"
         "ask for confirmation before renaming a file, requiring an affirmative\n"
         "response before renaming.  This program is and will probably forever remain\n"
         "to be a work-in-progress as file naming is constantly changing.\n"
         "\n"
         "Creates or overwrites two temp files:  tagnix.tmp, tagnix2.tmp\n" TAGNIX_GET_IT TAGNIX_DISCUSS_IT;
}

// The verbose first line of a single-file run.
inline std::string filename(const std::string& name) { return "filename:  " + name + "\n"; }

// The lookup command, as shown.
inline std::string lookup(const std::string& name) { return "dir /b \"" + name + "\" > tagnix.tmp"; }

// The lookup listed `listed` (its first line, or nothing) instead of `name`.
inline std::string not_located(const std::string& name, const std::string& listed) {
  return "Could not locate file with:  " + lookup(name) + "\n (" + name + " != " + listed + ")";
}

// The lookup listing could not be opened.
inline std::string could_not_open(const std::string& name) {
  return "Could not locate file using:  " + lookup(name) + "\n  (could not open tagnix.tmp)";
}

// The name and its proposal, on two lines when together they are long.
inline std::string proposal(const std::string& name, const std::string& proposed) {
  return "\n" + name + (name.size() + proposed.size() > 73 ? " ->\n" : " -> ") + proposed + "\n";
}

// The rename command, as shown before it runs.
inline std::string ren(const std::string& from, const std::string& to) {
  return "ren \"" + from + "\" \"" + to + "\"\n";
}

// A whole review: asked and left, asked and renamed, or nothing to ask.
inline std::string asked(const std::string& name, const std::string& proposed) {
  return proposal(name, proposed) + PROMPT;
}
inline std::string renamed(const std::string& name, const std::string& proposed) {
  return asked(name, proposed) + ren(name, proposed);
}
inline std::string nothing_to_do(const std::string& name) { return proposal(name, name) + NOTHING_TO_DO; }

} // namespace tagnix::e2e
