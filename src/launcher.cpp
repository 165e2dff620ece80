/*
 * Reads the launcher's settings once, when it is constructed, and carries out the steps the main
 * loop asks for. These are: searching for a Java runtime, starting the installer jar with a java
 * executable, running the shipped runtime installer's command line, and handing the download
 * address to the web handler. Each child's result is read as failed when it differs from 0.
 */
#include "launcher.h"

#include "childprocess.h"
#include "inifile.h"
#include "platform.h"
#include "runtimesearch.h"

namespace {

// Leaves the member untouched when the key is absent, so a top-level value survives a missing
// win32 entry.
void readSetting(const IniFile &settings, const QString &key, QString &member)
{
    if (settings.contains(key))
        member = settings.value(key);
}

} // namespace

Launcher::Launcher()
{
    const QString jre = QStringLiteral("jre");
    const QString jar = QStringLiteral("jar");
    const QString download = QStringLiteral("download");
    const QString win32 = QStringLiteral("win32/");

    // Every key read below must be listed here, since the file keeps only the keys asked for.
    const IniFile settings = IniFile::load(
            QStringLiteral("launcher.ini"),
            { jre, jar, download, win32 + jre, win32 + jar, win32 + download });

    // The win32 section wins over the top level.
    for (const QString &prefix : { QString(), win32 }) {
        readSetting(settings, prefix + jre, runtimeInstaller);
        readSetting(settings, prefix + jar, installerJar);
        readSetting(settings, prefix + download, downloadAddress);
    }
}

bool Launcher::findJavaRuntime()
{
    const std::optional<QString> found = searchJavaRuntime(RuntimeSources());
    if (!found)
        return false;
    javaExecutable = *found;
    return true;
}

bool Launcher::runInstaller()
{
    return runInstaller(javaExecutable);
}

bool Launcher::runInstaller(const QString &java)
{
    return ChildProcess::run(java, { QStringLiteral("-jar"), installerJar }) != 0;
}

bool Launcher::installProvidedRuntime()
{
    return ChildProcess::runCommandLine(runtimeInstaller) != 0;
}

void Launcher::openDownloadPage()
{
    const Platform::Command handOff = Platform::webHandlerCommand(downloadAddress);
    ChildProcess::run(handOff.program, handOff.arguments);
}
