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
    explicit ModalCloser(std::function<void(QWidget*)> action);

    bool done() const { return m_done; }
    const Seen& seen() const { return m_seen; }

    static QString withoutMnemonic(QString text);

private:
    static void closeWindow(QWidget* window, QMessageBox::StandardButton button);
    void poll();
    void note(QWidget* window);
    static QList<QAbstractButton*> buttonsInLayoutOrder(QMessageBox* box);

    std::function<void(QWidget*)> m_action;
    QList<QPointer<QWidget>> m_alreadyOpen;
    QTimer m_poll;
    bool m_done = false;
    Seen m_seen;
};

// The top-level windows still on screen, each as "Class objectName 'title'": a test compares the
// list with an empty one to show that it left nothing open.
QStringList visibleTopLevels();
