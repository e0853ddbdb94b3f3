// What the command interpreter says when a command fails: the texts of the
// Windows interpreter, which the POSIX build says as well, and those that
// Wine's interpreter says instead. Pure: the program says them, and the
// undo's log reader knows a refused rename by them.
#pragma once

#include <string_view>

namespace tagnix::platform {

inline constexpr const char* DUPLICATE = "A duplicate file name exists, or the file cannot be found.";
inline constexpr const char* SYNTAX = "The syntax of the command is incorrect.";
inline constexpr const char* DENIED = "Access is denied.";
inline constexpr const char* BAD_NAME = "The filename, directory name, or volume label syntax is incorrect.";
inline constexpr const char* NO_PATH = "The system cannot find the path specified.";
inline constexpr const char* NO_SPACE = "There is not enough space on the disk.";
inline constexpr const char* NO_MEMORY = "Not enough memory resources are available to process this command.";
inline constexpr const char* CANNOT_OPEN = "The system cannot open the file.";
inline constexpr const char* DEVICE_ERROR = "The request could not be performed because of an I/O device error.";
inline constexpr const char* TOO_LONG = "The filename or extension is too long.";
inline constexpr const char* NOT_SUPPORTED = "The request is not supported.";
inline constexpr const char* IN_USE = "The process cannot access the file because it is being used by another process.";
// A rename to a reserved device name (CON, NUL, COM1, ...).
inline constexpr const char* BAD_DEVICE = "The specified device name is invalid.";
inline constexpr const char* OTHER_DEVICE = "The system cannot move the file to a different disk drive.";
inline constexpr const char* BAD_PARAMETER = "The parameter is incorrect.";
// No interpreter could be started (Windows).
inline constexpr const char* NO_INTERPRETER = "The system cannot find the file specified.";
// A dir that no file can match (Windows).
inline constexpr const char* FILE_NOT_FOUND = "File Not Found";

// Wine's interpreter, where Windows says DUPLICATE, BAD_NAME or IN_USE.
inline constexpr const char* WINE_EXISTS = "File already exists.";
inline constexpr const char* WINE_INVALID = "Invalid parameter.";
inline constexpr const char* WINE_SHARING = "Sharing violation.";
// Wine's interpreter, where Windows says BAD_DEVICE (or DUPLICATE), BAD_NAME,
// TOO_LONG, NO_INTERPRETER and NO_PATH.
inline constexpr const char* WINE_BAD_DEVICE = "Bad device type.";
inline constexpr const char* WINE_BAD_NAME = "Invalid name.";
inline constexpr const char* WINE_TOO_LONG = "File name is too long.";
inline constexpr const char* WINE_NO_FILE = "File not found.";
inline constexpr const char* WINE_NO_PATH = "Path not found.";

// What the system's message table (FormatMessage) says for each error that a
// rename can meet, as Windows words it and as Wine does. Both interpreters
// tell a failed rename by it, so a log holds one of these after a ren line
// that did not happen.
struct system_message {
  unsigned long code;
  std::string_view windows, wine;
};
inline constexpr system_message SYSTEM_MESSAGES[] = {
    {1, "Incorrect function.", "Invalid function."},
    {2, NO_INTERPRETER, WINE_NO_FILE},
    {3, NO_PATH, WINE_NO_PATH},
    {4, CANNOT_OPEN, "Too many open files."},
    {5, DENIED, "Access denied."},
    {6, "The handle is invalid.", "Invalid handle."},
    {8, NO_MEMORY, "Not enough memory."},
    {14, "Not enough memory resources are available to complete this operation.", "Out of memory."},
    {15, "The system cannot find the drive specified.", "Invalid drive."},
    {17, OTHER_DEVICE, "Not same device."},
    {19, "The media is write protected.", "Write protected."},
    {21, "The device is not ready.", "Not ready."},
    {23, "Data error (cyclic redundancy check).", "CRC error."},
    {29, "The system cannot write to the specified device.", "Write fault."},
    {30, "The system cannot read from the specified device.", "Read fault."},
    {31, "A device attached to the system is not functioning.", "General failure."},
    {32, IN_USE, WINE_SHARING},
    {33, "The process cannot access the file because another process has locked a portion of the file.",
     "Lock violation."},
    {50, NOT_SUPPORTED, "Request not supported."},
    {53, "The network path was not found.", "Bad network path."},
    {59, "An unexpected network error occurred.", "Unexpected network error."},
    {64, "The specified network name is no longer available.", "Network name deleted."},
    {65, "Network access is denied.", "Network access denied."},
    {66, "The network resource type is not correct.", WINE_BAD_DEVICE},
    {67, "The network name cannot be found.", "Bad network name."},
    {80, "The file exists.", "File exists."},
    {82, "The directory or file cannot be created.", "Cannot create."},
    {87, BAD_PARAMETER, WINE_INVALID},
    {112, NO_SPACE, "Disk full."},
    {123, BAD_NAME, WINE_BAD_NAME},
    {161, "The specified path is invalid.", "Path is invalid."},
    {183, "Cannot create a file when that file already exists.", WINE_EXISTS},
    {206, TOO_LONG, WINE_TOO_LONG},
    {1117, DEVICE_ERROR, "I/O device error."},
    {1200, BAD_DEVICE, "Invalid device name."},
    {1224, "The requested operation cannot be performed on a file with a user-mapped section open.",
     "File has a user-mapped section."},
    {1392, "The file or directory is corrupted and unreadable.", "File or directory corrupt."},
    {1450, "Insufficient system resources exist to complete the requested service.", "No system resources."},
    {1920, "The file cannot be accessed by the system.", "The file cannot be accessed."},
    {1921, "The name of the file cannot be resolved by the system.", "The filename cannot be resolved."},
};

// The lines that Windows' interpreter says of its own for a ren it refuses
// (Wine's says the system's message), and those that the POSIX build says
// for a rename it refuses.
inline constexpr std::string_view INTERPRETER_REFUSALS[] = {DUPLICATE, SYNTAX};

// Calls `f` with every line that a ren may say instead of renaming, on
// either platform.
template <typename F> constexpr void each_ren_refusal(F f) {
  for (std::string_view text : INTERPRETER_REFUSALS) f(text);
  for (const system_message& m : SYSTEM_MESSAGES) f(m.windows), f(m.wine);
}

} // namespace tagnix::platform
