#pragma once

#include "errors/Error.h"

#include <QString>

namespace catalogue {

// Numbers the old engine gave the errors that callers branch on or that users may quote.
namespace err {
constexpr int InvalidProcedureCall = 5;  // "Invalid procedure call or argument"
constexpr int Overflow = 6;              // a number beyond its type's range
constexpr int ObjectNotSet = 91;         // a recordset or catalogue that is not open
constexpr int InvalidArgument = 3001;    // "Invalid argument." (a bad recordset request)
constexpr int TypeMismatch = 13;
constexpr int InvalidUseOfNull = 94;
constexpr int SubscriptOutOfRange = 9;
constexpr int NoCurrentRecord = 3021;
constexpr int ItemNotFound = 3265;        // no field of that name
constexpr int FileNotFound = 3024;        // "Could not find file '...'."
constexpr int WorkgroupMissing = 3028;    // workgroup file missing or unreadable
constexpr int InvalidAccount = 3029;      // "Not a valid account name or password."
constexpr int FileLocked = 3045;          // "Could not use '...'; file already in use."
constexpr int UnrecognisedFormat = 3343;  // "Unrecognized database format '...'."
constexpr int SyntaxError = 3075;         // query the engine could not run
constexpr int InvalidCriteria = 3077;     // find criteria it could not read
constexpr int UnknownName = 3070;         // a name in find criteria that is no field
constexpr int TooFewParameters = 3061;    // fewer bound values than `?` in the query
constexpr int CannotOpen = 3051;          // no permission to read the file
constexpr int ObjectInvalid = 3420;       // a closed recordset used again
constexpr int CatalogueReplaced = 3197;   // the catalogue file changed while it was read
}  // namespace err

// Every failure of the catalogue engine: the old engine's number and a clear description. The
// command line ends with exit 3 and the server answers 503, each naming the number.
class EngineError : public errors::Error {
public:
    EngineError(int number, const QString& description)
        : errors::Error(description, errors::kExitCatalogue, errors::kHttpUnavailable),
          number_(number) {}
    int Number() const { return number_; }
    const QString& Description() const { return Message(); }

private:
    int number_;
};

// A fault of the catalogue's data that the engine itself read without error (a price that is no
// amount of money, an added price past the range of money met by the wizard): nothing is
// answered from it. The catalogue is damaged: exit 3, and the server answers 500.
class DataFault : public errors::Error {
public:
    explicit DataFault(const QString& message)
        : errors::Error(message, errors::kExitCatalogue, errors::kHttpInternal) {}
};

}  // namespace catalogue
