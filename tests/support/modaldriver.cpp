#include "modaldriver.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

ModalDriver::ModalDriver(QList<Action> actions) : m_actions(std::move(actions))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start(10);
}

void ModalDriver::poll()
{
    QWidget *window = QApplication::activeModalWidget();
    if (m_handled) {
        if (m_handled->isVisible() && window == m_handled) {
            // Once the test has failed, waiting longer shows nothing more.
            if (QTest::currentTestFailed() || m_handledSince.elapsed() > 10000) {
                m_closedStuck = true;
                m_handled->close();
            }
            return; // still closing
        }
        m_handled = nullptr;
    }
    if (!window || !window->isVisible())
        return;
    if (m_actions.isEmpty()) {
        // Nobody is left to answer it, so it would wait for ever: close it
        // now and let the test fail at once.
        closeUnexpected(window);
        return;
    }
    m_handled = window;
    m_handledSince.start();
    m_titles.append(window->windowTitle());
    m_actions.takeFirst()(window);
}

void ModalDriver::closeUnexpected(QWidget *window)
{
    const QString title = window->windowTitle();
    // A dialog is rejected, as a message box without an escape button
    // refuses to close.
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
    const QByteArray message =
            "A window \"" + title.toUtf8() + "\" opened after every scripted action was used";
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}

ModalDriver::Action clickOkInMessageBox(QList<SeenMessageBox> *seen)
{
    return [seen](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box)
            return;
        seen->append({ box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                       box->buttons().size(), box->parentWidget() != nullptr });
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
    };
}
