/*
 * Builds an error from a Qt text or from bytes and keeps both forms: what() returns the bytes,
 * Message() the text, beside the exit and HTTP statuses.
 */
#include "errors/Error.h"

namespace errors {

Error::Error(const QString& message, int exitStatus, int httpStatus)
    : std::runtime_error(message.toStdString()),
      message_(message),
      exitStatus_(exitStatus),
      httpStatus_(httpStatus) {}

Error::Error(const std::string& message, int exitStatus, int httpStatus)
    : std::runtime_error(message),
      message_(QString::fromStdString(message)),
      exitStatus_(exitStatus),
      httpStatus_(httpStatus) {}

}  // namespace errors
