#ifndef XVFBDISPLAY_H
#define XVFBDISPLAY_H

#include <QProcess>
#include <QString>
#include <QStringList>

// An X server of the test's own, for running the real launcher with real
// windows, and xdotool to find those windows and type into them as a user
// would. Every wait has a time-out, so a window that never comes fails the
// test instead of holding it.
class XvfbDisplay
{
public:
    XvfbDisplay();
    ~XvfbDisplay();

    bool isRunning() const { return !m_name.isEmpty(); }
    // The value for DISPLAY, e.g. ":7".
    QString name() const { return m_name; }

    // The id of a window whose title is exactly the given one, once one is
    // shown; empty when none came within the time-out.
    QString waitForWindow(const QString &title, int timeoutMs = 30000) const;

    // Gives the window the keyboard focus and types the keys (xdotool names,
    // e.g. "Return", "alt+q").
    bool sendKeys(const QString &windowId, const QStringList &keys) const;

private:
    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr) const;

    QProcess m_server;
    QString m_name;
};

#endif // XVFBDISPLAY_H
