#ifndef MODALDRIVER_H
#define MODALDRIVER_H

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Plays the user for code that runs modal windows of its own: each modal
// window that opens gets the next action (a click, keys, typing), in order.
// The driver waits for a window to close before it acts on the next one; a
// window that stays open after its action is closed after a while, and one
// that opens when no action is left is closed at once and fails the test, so
// that a failing test ends instead of hanging.
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget *window)>;

    explicit ModalDriver(QList<Action> actions);

    // Titles of the windows acted on, in order.
    QStringList titles() const { return m_titles; }
    bool allActionsUsed() const { return m_actions.isEmpty(); }
    // Whether a window had to be closed because its action did not end it.
    bool closedAStuckWindow() const { return m_closedStuck; }

private:
    void poll();
    void closeUnexpected(QWidget *window);

    QList<Action> m_actions;
    QStringList m_titles;
    QPointer<QWidget> m_handled;
    QElapsedTimer m_handledSince;
    bool m_closedStuck = false;
    QTimer m_timer;
};

// What a message box showed.
struct SeenMessageBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount;
    bool hasParent;
};

// Records the message box and closes it with a click on its OK button.
ModalDriver::Action clickOkInMessageBox(QList<SeenMessageBox> *seen);

#endif // MODALDRIVER_H
