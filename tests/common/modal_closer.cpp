/*
 * Waits for the next modal window, notes what it shows and hands it to the given action, once. A
 * timer does the looking, so it also works while the window's own exec() blocks the test, as that
 * loop still delivers timer events. closeWindow offers ways of dismissing a window, and
 * visibleTopLevels lists what is still open.
 */
#include "common/modal_closer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

ModalCloser::ModalCloser(std::function<void(QWidget*)> action)
    : m_action(std::move(action))
{
    // Modal windows already open when the closer starts are not "the next" one.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal())
            m_alreadyOpen.append(window);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    m_poll.start(10);
}

QString ModalCloser::withoutMnemonic(QString text)
{
    // A doubled ampersand is a literal one, so it is parked as \x01 while the single ones go: "A
    // && &B" becomes "A & B".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

void ModalCloser::closeWindow(QWidget* window, QMessageBox::StandardButton button)
{
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        if (button != QMessageBox::NoButton) {
            if (QAbstractButton* press = box->button(button)) {
                press->click();
                return;
            }
            // After the warning the box is still dismissed by the steps below, so that a wrong
            // expectation does not leave the test blocked in exec().
            qWarning("ModalCloser: the box has no button %#x", unsigned(button));
        }
        // Escape presses the box's own way out, where it has one.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
        if (!box->isVisible())
            return;
        // Escape does nothing in a box with no escape button, so the default button is pressed, or
        // else the first one.
        QAbstractButton* press = box->defaultButton();
        if (!press && !box->buttons().isEmpty())
            press = box->buttons().constFirst();
        if (press) {
            press->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->reject();
        return;
    }
    window->close();
}

void ModalCloser::poll()
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->isVisible() || m_alreadyOpen.contains(window))
        return;
    // The timer stops before the action runs, since the action may enter an event loop of its own
    // and poll would fire again. The window is noted first because the action may close or destroy
    // it.
    m_poll.stop();
    note(window);
    m_done = true;
    m_action(window);
}

void ModalCloser::note(QWidget* window)
{
    m_seen.className = QString::fromLatin1(window->metaObject()->className());
    m_seen.objectName = window->objectName();
    m_seen.title = window->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        m_seen.text = box->text();
        m_seen.icon = box->icon();
        m_seen.standardButtons = box->standardButtons();
        for (QAbstractButton* button : buttonsInLayoutOrder(box))
            m_seen.buttonTexts.append(withoutMnemonic(button->text()));
        if (box->defaultButton())
            m_seen.defaultButtonText = withoutMnemonic(box->defaultButton()->text());
    }
}

// Sorts by position on screen, since the platform's button layout decides the order and buttons()
// need not follow it. The positions count only once the box has been laid out; poll passes visible
// windows alone.
QList<QAbstractButton*> ModalCloser::buttonsInLayoutOrder(QMessageBox* box)
{
    QList<QAbstractButton*> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return buttons;
}

QStringList visibleTopLevels()
{
    QStringList open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // Gives, say, "QMessageBox avviso 'Titolo'". The three values are filled in by one arg()
        // call, so a %1 inside a title stays as it is.
        open.append(QStringLiteral("%1 %2 '%3'")
                        .arg(QString::fromLatin1(window->metaObject()->className()),
                            window->objectName(), window->windowTitle()));
    }
    return open;
}
