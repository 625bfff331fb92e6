#pragma once

// For the few tests that let a real modal box or dialog open: ModalCloser watches for the next
// modal window, notes what it showed, and closes it from inside its own event loop, so the call
// that opened it returns. visibleTopLevels() tells what a test left on screen.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

class ModalCloser : public QObject {
public:
    // What the closed window showed.
    struct Seen {
        QString className;
        QString objectName;
        QString title;
        QString text; // message boxes only
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttonTexts; // in the order the box lays them out, mnemonics removed
        QString defaultButtonText;
        QMessageBox::StandardButtons standardButtons;
    };

    // Closes the next message box by pressing `button`; without one, by Escape, or where Escape
    // does nothing, by its default (or else first) button. Any other dialog is rejected.
    explicit ModalCloser(QMessageBox::StandardButton button = QMessageBox::NoButton)
        : ModalCloser([button](QWidget* window) { closeWindow(window, button); })
    {
    }

    // Calls `action` on the next modal window instead; the action must close it.
    explicit ModalCloser(std::function<void(QWidget*)> action)
        : m_action(std::move(action))
    {
        // Modal windows already open when the closer starts are not "the next" one.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->isModal())
                m_alreadyOpen.append(window);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(10);
    }

    bool done() const { return m_done; }
    const Seen& seen() const { return m_seen; }

    static QString withoutMnemonic(QString text)
    {
        text.replace(QLatin1String("&&"), QLatin1String("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return text;
    }

private:
    static void closeWindow(QWidget* window, QMessageBox::StandardButton button)
    {
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            if (button != QMessageBox::NoButton) {
                if (QAbstractButton* press = box->button(button)) {
                    press->click();
                    return;
                }
                qWarning("ModalCloser: the box has no button %#x", unsigned(button));
            }
            // Escape presses the box's own way out, where it has one.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &escape);
            if (!box->isVisible())
                return;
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

    void poll()
    {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || m_alreadyOpen.contains(window))
            return;
        m_poll.stop();
        note(window);
        m_done = true;
        m_action(window);
    }

    void note(QWidget* window)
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

    static QList<QAbstractButton*> buttonsInLayoutOrder(QMessageBox* box)
    {
        QList<QAbstractButton*> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        return buttons;
    }

    std::function<void(QWidget*)> m_action;
    QList<QPointer<QWidget>> m_alreadyOpen;
    QTimer m_poll;
    bool m_done = false;
    Seen m_seen;
};

// The top-level windows still on screen, each as "Class objectName 'title'": a test compares the
// list with an empty one to show that it left nothing open.
inline QStringList visibleTopLevels()
{
    QStringList open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        open.append(QStringLiteral("%1 %2 '%3'")
                        .arg(QString::fromLatin1(window->metaObject()->className()),
                            window->objectName(), window->windowTitle()));
    }
    return open;
}
