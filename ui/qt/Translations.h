#pragma once

#include <memory>

class QLocale;
class QTranslator;

namespace ui {

// Qt's own texts (the standard buttons, the file and print dialogs) in the language of the
// locale, from Qt's translations folder (Debian: qt6-translations-l10n). Installed in the
// application while the returned translator lives; null when Qt has no translation for the
// language, and the texts stay English.
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale);

}  // namespace ui
