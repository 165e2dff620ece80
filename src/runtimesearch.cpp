#include "runtimesearch.h"

#include "childprocess.h"
#include "platform.h"

#include <QFile>

std::optional<QString> RuntimeSources::registryValue(Platform::RegistryView view,
                                                     const QString &subkey,
                                                     const QString &valueName) const
{
    return Platform::readJavaRegistryValue(view, subkey, valueName);
}

std::optional<QString> RuntimeSources::javaHome() const
{
    // Decoded as the environment is encoded, so a non-ASCII folder keeps its
    // name.
    if (!qEnvironmentVariableIsSet("JAVA_HOME"))
        return std::nullopt;
    return qEnvironmentVariable("JAVA_HOME");
}

bool RuntimeSources::exists(const QString &path) const
{
    return QFile::exists(path);
}

QString RuntimeSources::executableSuffix() const
{
    return Platform::executableSuffix();
}

bool RuntimeSources::javaOnPathRuns() const
{
    return ChildProcess::run(QStringLiteral("java"), { QStringLiteral("-version") }) == 0;
}

namespace {

// Where executables carry a suffix the runtime's file is java.exe, but the
// candidate is kept as formed: process creation adds the suffix.
bool runtimeExists(const RuntimeSources &sources, const QString &candidate)
{
    if (sources.exists(candidate))
        return true;
    const QString suffix = sources.executableSuffix();
    return !suffix.isEmpty() && sources.exists(candidate + suffix);
}

std::optional<QString> fromRegistryView(const RuntimeSources &sources, Platform::RegistryView view)
{
    const std::optional<QString> version =
            sources.registryValue(view, QString(), QStringLiteral("CurrentVersion"));
    if (!version || *version == QLatin1String("1.1"))
        return std::nullopt;
    const std::optional<QString> home =
            sources.registryValue(view, *version, QStringLiteral("JavaHome"));
    // A version without a home, or with one that an uninstall left behind,
    // names no runtime; the next way may find one.
    if (!home || home->isEmpty())
        return std::nullopt;
    const QString candidate = *home + QLatin1String("\\bin\\java");
    if (!runtimeExists(sources, candidate))
        return std::nullopt;
    return candidate;
}

// A 64-bit runtime is the natural partner of the 64-bit launcher, so its
// view goes first; a runtime from a 32-bit installer (long the usual Java 8
// install) is registered only in the 32-bit view.
std::optional<QString> fromRegistry(const RuntimeSources &sources)
{
    for (const Platform::RegistryView view :
         { Platform::RegistryView::Bits64, Platform::RegistryView::Bits32 }) {
        if (std::optional<QString> found = fromRegistryView(sources, view))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> fromJavaHome(const RuntimeSources &sources)
{
    const std::optional<QString> home = sources.javaHome();
    if (!home)
        return std::nullopt;
    const QString candidate = *home + QLatin1String("/bin/java");
    if (!runtimeExists(sources, candidate))
        return std::nullopt;
    return candidate;
}

} // namespace

std::optional<QString> searchJavaRuntime(const RuntimeSources &sources)
{
    if (std::optional<QString> found = fromRegistry(sources))
        return found;
    if (std::optional<QString> found = fromJavaHome(sources))
        return found;
    if (sources.javaOnPathRuns())
        return QStringLiteral("java");
    return std::nullopt;
}
