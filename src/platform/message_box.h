#pragma once

// Every modal message of the program goes through here: an icon, a title, a text and a choice
// of buttons, answered by the user. Tests queue the answers instead, so that a window's whole
// path (ask, answer, act) runs without a box on screen, and read back what was asked.

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace Platform {

class MessageBox {
public:
    enum class Icon { Critical, Exclamation, Question };

    // What a box asked: recorded for every box, shown or answered from the queue.
    struct Shown {
        Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
    };

    // Shows a box, modal to the whole program and placed over `parent`, and returns the button
    // that closed it (Escape gives the box's cancelling button, No on a question). With an answer
    // queued, no box is shown and that answer is returned.
    static QMessageBox::StandardButton show(Icon icon, QWidget* parent, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // OK only.
    static QMessageBox::StandardButton critical(
        QWidget* parent, const QString& title, const QString& text);
    static QMessageBox::StandardButton exclamation(
        QWidget* parent, const QString& title, const QString& text);
    // Yes and No, Yes being the default.
    static QMessageBox::StandardButton question(
        QWidget* parent, const QString& title, const QString& text);

    // Queues the answer to the next box not yet answered (first in, first out).
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static int queuedAnswers();
    static void clearAnswers();

    static QList<Shown> shown();
    static void clearShown();
};

// Where Qt's own translations are, which give the boxes' buttons their Italian texts
// ("qtbase_it"): the system's folder of them, or on Windows, where Qt is linked into the
// program and nothing of it is installed, the program's own resources.
QString cartellaTraduzioniQt();

} // namespace Platform
