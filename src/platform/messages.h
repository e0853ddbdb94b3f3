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

// Every line a ren may say instead of renaming, on either platform.
inline constexpr std::string_view REN_REFUSALS[] = {
    DUPLICATE,       SYNTAX,         DENIED,        BAD_NAME,     NO_PATH,      NO_SPACE,
    IN_USE,          NO_INTERPRETER, NO_MEMORY,     DEVICE_ERROR, TOO_LONG,     NOT_SUPPORTED,
    BAD_DEVICE,      OTHER_DEVICE,   BAD_PARAMETER, WINE_EXISTS,  WINE_INVALID, WINE_SHARING,
    WINE_BAD_DEVICE, WINE_BAD_NAME,  WINE_TOO_LONG, WINE_NO_FILE, WINE_NO_PATH,
};

} // namespace tagnix::platform
