/*
 * Starts a private Xvfb server, reads the display number it reports, and stops it again on
 * destruction, first with terminate and then with kill. Each xdotool call is a separate process
 * whose DISPLAY is set to that name, and it is limited to ten seconds. waitForWindow repeats an
 * exact-title search every 100 ms until its deadline, and sendKeys focuses the window before
 * typing. The name stays empty when the server does not start or reports nothing, and that is what
 * isRunning checks.
 */
#include "xvfbdisplay.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

XvfbDisplay::XvfbDisplay()
{
    // Xvfb picks a free display itself and tells which one on the given
    // descriptor, here its standard output.
    m_server.start(QStringLiteral("Xvfb"),
                   { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp") });
    // If the server is not up within ten seconds, m_name stays empty and isRunning() is false.
    if (!m_server.waitForStarted(10000))
        return;
    QDeadlineTimer deadline(10000);
    QByteArray output;
    // With -displayfd, Xvfb writes the number followed by a newline, so reading stops at the first
    // newline. One deadline bounds all the waits together, not each one. For example, "7\n"
    // becomes ":7".
    while (!output.contains('\n') && !deadline.hasExpired()
           && m_server.waitForReadyRead(int(deadline.remainingTime())))
        output += m_server.readAllStandardOutput();
    const QByteArray number = output.trimmed();
    if (!number.isEmpty())
        m_name = QLatin1Char(':') + QString::fromLatin1(number);
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        // terminate asks the server to end; kill follows only if it has not ended within five
        // seconds, and the second wait reaps it after the kill.
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool XvfbDisplay::xdotool(const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    // A hung xdotool is killed and reaped, and it counts as a failure just like a non-zero exit.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString XvfbDisplay::waitForWindow(const QString &title, int timeoutMs) const
{
    // Escaped and anchored, so a title such as "Setup (1)" matches literally and whole, not as a
    // pattern or a part of a longer title.
    const QString pattern =
            QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    QDeadlineTimer deadline(timeoutMs);
    do {
        QByteArray output;
        if (xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), pattern },
                    &output)) {
            // Several windows may match, and the first id is used; empty output splits into a
            // single empty entry, which is why that case is checked.
            const QList<QByteArray> ids = output.trimmed().split('\n');
            if (!ids.isEmpty() && !ids.first().isEmpty())
                return QString::fromLatin1(ids.first());
        }
        // The loop body runs at least once, so even a zero time-out makes one search.
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return QString();
}

bool XvfbDisplay::sendKeys(const QString &windowId, const QStringList &keys) const
{
    // Without a window manager nothing gives the focus, so take it first.
    if (!xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId }))
        return false;
    for (const QString &key : keys) {
        if (!xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key }))
            return false;
    }
    return true;
}
