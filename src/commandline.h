#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QStringList>
#include <QStringView>

// Splits a command line into words: white space separates words, double
// quotes group text (three in a row give one literal double quote) and a
// backslash is an ordinary character. No word is ever empty.
QStringList splitCommandLine(QStringView line);

#endif // COMMANDLINE_H
