#include "platform.h"

namespace Platform {

std::optional<QString> readJavaRegistryValue(const QString &, const QString &)
{
    return std::nullopt;
}

QString executableSuffix()
{
    return QString();
}

Command webHandlerCommand(const QString &address)
{
#ifdef Q_OS_MACOS
    return { QStringLiteral("open"), { address } };
#else
    return { QStringLiteral("xdg-open"), { address } };
#endif
}

void prepareChildProcess(QProcess &)
{
}

} // namespace Platform
