#pragma once

#include <QString>

#include <stdexcept>
#include <string>

// The one base of the errors the programs report, and the statuses they end with. An error says
// its message, the exit status a command line ends with and the HTTP status the server answers
// with, where it is defined; the front ends catch the base last, after the errors whose answer
// they word themselves (the catalogue engine's number, a record named in an option).
namespace errors {

// Exit statuses of zelt-order and zelt-catalogue.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;    // refused, not composed, codes differ, faults found
constexpr int kExitUsage = 2;      // a bad command line, or an input that is not what it says
constexpr int kExitCatalogue = 3;  // a catalogue or log-on error; damaged catalogue data
constexpr int kExitUnknownPart = 4;
constexpr int kExitOutput = 5;  // the output (standard output, a PDF, a quote file) not written

// The server's statuses for errors.
constexpr int kHttpBadRequest = 400;
constexpr int kHttpNotFound = 404;
constexpr int kHttpInternal = 500;     // a fault of the server, or of the catalogue's data
constexpr int kHttpUnavailable = 503;  // the catalogue cannot be read (now)

class Error : public std::runtime_error {
public:
    Error(const QString& message, int exitStatus, int httpStatus);
    // For a message made of bytes (an old file's names): what() gives them back unchanged.
    Error(const std::string& message, int exitStatus, int httpStatus);

    // Meant for the user, without the program's or command's name in front.
    const QString& Message() const noexcept { return message_; }
    int ExitStatus() const noexcept { return exitStatus_; }
    int HttpStatus() const noexcept { return httpStatus_; }

private:
    QString message_;
    int exitStatus_;
    int httpStatus_;
};

}  // namespace errors
