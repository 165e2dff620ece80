#include "platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

std::optional<QString> readJavaRegistryValue(RegistryView, const QString &, const QString &)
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

void ensureStandardChannels()
{
    for (int channel = STDIN_FILENO; channel <= STDERR_FILENO; ++channel) {
        if (fcntl(channel, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int nullDevice = open("/dev/null", O_RDWR);
        if (nullDevice < 0)
            return;
        // The lowest free number is taken, which is this channel's; the lower
        // ones are open by now.
        if (nullDevice != channel) {
            dup2(nullDevice, channel);
            close(nullDevice);
        }
    }
}

} // namespace Platform
