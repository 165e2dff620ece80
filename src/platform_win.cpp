#include "platform.h"

#include <QProcess>
#include <QSettings>

#include <windows.h>

namespace Platform {

std::optional<QString> readJavaRegistryValue(const QString &subkey, const QString &valueName)
{
    QSettings registry(
            QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\"),
            QSettings::NativeFormat);
    // A leading "/" names a value of the key itself.
    const QString key = subkey + QLatin1Char('/') + valueName;
    if (!registry.contains(key))
        return std::nullopt;
    return registry.value(key, QVariant()).toString();
}

QString executableSuffix()
{
    return QStringLiteral(".exe");
}

Command webHandlerCommand(const QString &address)
{
    return { QStringLiteral("rundll32"), { QStringLiteral("url.dll,FileProtocolHandler"), address } };
}

void prepareChildProcess(QProcess &process)
{
    // A console program such as java would otherwise open a console window.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= CREATE_NO_WINDOW;
    });
}

void ensureStandardChannels()
{
    // A GUI program's C run-time keeps the descriptors 0 to 2 reserved even
    // without a console, so a file opened later never takes their numbers.
}

} // namespace Platform
