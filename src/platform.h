#ifndef PLATFORM_H
#define PLATFORM_H

#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

// Everything that differs between Windows and the other systems; the
// implementations live in platform_win.cpp and platform_unix.cpp.
namespace Platform {

// 64-bit Windows keeps two views of HKEY_LOCAL_MACHINE\SOFTWARE: 64-bit
// installers write to the one, 32-bit installers to the other (the one that
// regedit shows under WOW6432Node).
enum class RegistryView { Bits64, Bits32 };

// Reads a value below HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Runtime
// Environment\ in the given view as text, never writing to the registry. An
// empty subkey names that key itself. Absent when the key or the value does
// not exist or cannot be read; always absent where there is no registry.
std::optional<QString> readJavaRegistryValue(RegistryView view, const QString &subkey,
                                             const QString &valueName);

// What the file of an executable adds to its name (".exe" on Windows).
QString executableSuffix();

struct Command
{
    QString program;
    QStringList arguments;
};

// The hand-off of an address to the system's web handler.
Command webHandlerCommand(const QString &address);

// Last touches on a child before it starts (no console window on Windows).
void prepareChildProcess(QProcess &process);

// Points each standard channel that the process was started without at the
// null device, so that no descriptor opened later (the display connection,
// say) takes its number and receives what is written there. Call it first
// in main.
void ensureStandardChannels();

} // namespace Platform

#endif // PLATFORM_H
