/*
 * Builds a name such as launcher_de_DE from the locale's language and territory.
 */
#include "translation.h"

QString translationFileName(const QLocale &locale)
{
    return QStringLiteral("launcher_") + locale.name();
}
