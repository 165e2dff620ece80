#ifndef TRANSLATION_H
#define TRANSLATION_H

#include <QLocale>
#include <QString>

// The translation file of the dialog texts for a locale, without a folder:
// the translator looks for it in the working directory.
QString translationFileName(const QLocale &locale);

#endif // TRANSLATION_H
