/*
 * Asks the user through modal boxes, or takes the answer from a queue without showing one, and
 * records the question with its answer in both cases. The functions for the single icons all go
 * through show(), which opens a box only when the queue is empty. Queue and record are static
 * lists that last as long as the process, so leftover answers reach later boxes until they are
 * cleared.
 */
#include "platform/message_box.h"

#include <QLibraryInfo>
#include <QWidget>
#include <QtDebug>

namespace Platform {

namespace {

QList<QMessageBox::StandardButton>& answers()
{
    static QList<QMessageBox::StandardButton> queue;
    return queue;
}

QList<MessageBox::Shown>& record()
{
    static QList<MessageBox::Shown> boxes;
    return boxes;
}

QMessageBox::Icon qtIcon(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBox::Icon::Exclamation:
        return QMessageBox::Warning;
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QMessageBox::StandardButton MessageBox::show(Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    Shown asked { icon, title, text, buttons, defaultButton };

    if (!answers().isEmpty()) {
        asked.answer = answers().takeFirst();
        // A mismatch is only warned about: Yes queued for a box that offers OK alone is still
        // recorded and returned.
        if (!buttons.testFlag(asked.answer))
            qWarning("MessageBox: the queued answer %#x is none of the box's buttons %#x",
                unsigned(asked.answer), unsigned(buttons.toInt()));
        record().append(asked);
        return asked.answer;
    }

    // The messages join their lines with CR LF; a label shows the CR as a stray glyph.
    QString shownText = text;
    // Only the copy on screen changes; the record keeps the caller's text with its CR LF.
    shownText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(qtIcon(icon), title, shownText, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    asked.answer = static_cast<QMessageBox::StandardButton>(box.exec());
    // exec() returns once the box is closed, so a box opened and answered meanwhile stands earlier
    // in the record.
    record().append(asked);
    return asked.answer;
}

QMessageBox::StandardButton MessageBox::critical(
    QWidget* parent, const QString& title, const QString& text)
{
    return show(Icon::Critical, parent, title, text);
}

QMessageBox::StandardButton MessageBox::exclamation(
    QWidget* parent, const QString& title, const QString& text)
{
    return show(Icon::Exclamation, parent, title, text);
}

QMessageBox::StandardButton MessageBox::question(
    QWidget* parent, const QString& title, const QString& text)
{
    return show(
        Icon::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    answers().append(answer);
}

int MessageBox::queuedAnswers()
{
    return int(answers().size());
}

void MessageBox::clearAnswers()
{
    answers().clear();
}

QList<MessageBox::Shown> MessageBox::shown()
{
    // The caller gets a copy, which a later clearShown() leaves intact.
    return record();
}

void MessageBox::clearShown()
{
    record().clear();
}

QString cartellaTraduzioniQt()
{
#ifdef Q_OS_WIN
    return QStringLiteral(":/traduzioni");
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

} // namespace Platform
