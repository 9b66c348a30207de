#pragma once

#include <QString>
#include <QStringList>

// What every program's command line shares: --version's text and "--option=value".
namespace startup {

// What --version prints: the program and the project's version ("zelt-order 1.0.0"), and when
// a catalogue is open a second line naming its issue and folder. Newline ended.
QString VersionText(const QString& program);

// The arguments with each "--name=value" of an option that takes a value (named in `valued`)
// split into "--name" and "value", as "--name value" is written. Other words are kept as they
// are, and so is everything after a "--" that ends the options.
QStringList SplitOptionValues(const QStringList& args, const QStringList& valued);

}  // namespace startup
