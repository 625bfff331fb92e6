/*
 * Gives screen readers a text view of the program's line edits. Building a box registers the
 * factory below; when Qt wants an interface for a box, the factory wraps it in an object that
 * keeps no text, caret or selection of its own, so each query and edit goes straight to the live
 * QLineEdit. Text handed out passes through mostrato, which masks a hidden entry, and edits go in
 * through the box's setText, so its textChanged handlers run as for other changes.
 */
#include "widgets/casella_testo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QValidator>

namespace {

class CasellaAccessibile : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit CasellaAccessibile(QLineEdit* casella)
        : QAccessibleWidget(casella, QAccessible::EditableText)
    {
        // QAccessibleWidget reports the receivers of these signals as objects the box controls.
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    // The cast holds because the constructor accepts nothing but a QLineEdit.
    QLineEdit* casella() const { return static_cast<QLineEdit*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType tipo) override
    {
        // Each text interface is a separate base with its own address, and the void pointer
        // carries no type to adjust it later, so the cast to the exact base must happen here.
        if (tipo == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (tipo == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }

    QString text(QAccessible::Text t) const override
    {
        // Only the value differs from a plain widget; name, description and the rest come from the
        // base.
        if (t == QAccessible::Value)
            return mostrato();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& testo) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, testo);
            return;
        }
        // validate may rewrite its argument, so it gets a copy, and the rewritten text is what is
        // set. Anything short of Acceptable, Intermediate included, leaves the box as it was.
        QString nuovo = testo;
        int posizione = 0;
        if (casella()->validator()
            && casella()->validator()->validate(nuovo, posizione) != QValidator::Acceptable)
            return;
        casella()->setText(nuovo);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (casella()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        if (casella()->echoMode() != QLineEdit::Normal)
            s.passwordEdit = true;
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface

    // No attributes, in a single run: the whole text.
    QString attributes(int, int* inizio, int* fine) const override
    {
        *inizio = 0;
        *fine = characterCount();
        return QString();
    }

    QString text(int inizio, int fine) const override
    {
        // The end offset is exclusive while mid wants a length: 2 to 5 reads three characters.
        return mostrato().mid(inizio, fine - inizio);
    }
    int characterCount() const override { return int(casella()->text().size()); }
    int cursorPosition() const override { return casella()->cursorPosition(); }
    void setCursorPosition(int posizione) override { casella()->setCursorPosition(posizione); }

    int selectionCount() const override { return casella()->hasSelectedText() ? 1 : 0; }
    void selection(int indice, int* inizio, int* fine) const override
    {
        *inizio = *fine = 0;
        // A line edit has one selection at most, so any other index gets the empty range 0 to 0
        // set above.
        if (indice != 0 || !casella()->hasSelectedText())
            return;
        *inizio = casella()->selectionStart();
        *fine = casella()->selectionEnd();
    }
    void addSelection(int inizio, int fine) override { setSelection(0, inizio, fine); }
    void removeSelection(int indice) override
    {
        if (indice == 0)
            casella()->deselect();
    }
    void setSelection(int indice, int inizio, int fine) override
    {
        // QLineEdit takes a start and a length: 2 to 5 becomes start 2, length 3. A new selection
        // replaces the old one, which is why addSelection comes here too.
        if (indice == 0)
            casella()->setSelection(inizio, fine - inizio);
    }

    QRect characterRect(int posizione) const override
    {
        // The caret before the character and the one after it bound it.
        const QString testo = mostrato();
        const QFontMetrics metriche = casella()->fontMetrics();
        const QRect area = casella()->rect().marginsRemoved(casella()->textMargins());
        const int prima = metriche.horizontalAdvance(testo.left(posizione));
        // At the end of the text mid is empty, so the rectangle has no width.
        const int larghezza = metriche.horizontalAdvance(testo.mid(posizione, 1));
        const QRect locale(area.left() + prima, area.top(), larghezza, area.height());
        return QRect(casella()->mapToGlobal(locale.topLeft()), locale.size());
    }
    int offsetAtPoint(const QPoint& punto) const override
    {
        return casella()->cursorPositionAt(casella()->mapFromGlobal(punto));
    }
    // Moving the caret makes the line edit scroll to keep it in view.
    void scrollToSubstring(int, int fine) override { casella()->setCursorPosition(fine); }

    // QAccessibleEditableTextInterface

    void deleteText(int inizio, int fine) override
    {
        casella()->setText(casella()->text().remove(inizio, fine - inizio));
    }
    void insertText(int posizione, const QString& testo) override
    {
        casella()->setText(casella()->text().insert(posizione, testo));
    }
    void replaceText(int inizio, int fine, const QString& testo) override
    {
        // With "abcdef", replacing 1 to 3 by "X" gives "aXdef". setText then moves the caret to
        // the end and clears the undo history.
        casella()->setText(casella()->text().replace(inizio, fine - inizio, testo));
    }

private:
    // What the box shows: a hidden text is only as long as it is.
    QString mostrato() const
    {
        switch (casella()->echoMode()) {
        case QLineEdit::Normal:
            return casella()->text();
        case QLineEdit::NoEcho:
            return QString();
        default:
            // One asterisk for each QChar keeps offsets equal to those in the real text.
            return QString(casella()->text().size(), QLatin1Char('*'));
        }
    }
};

// Asked with each class name of the box in turn, most derived first, after Qt's own factory:
// that one answers for "QLineEdit", so ours answers at the name of a class of the program's own.
QAccessibleInterface* crea(const QString&, QObject* oggetto)
{
    // The cast, not the class name, decides, so derived boxes match as well; a null or foreign
    // object yields null.
    if (auto* casella = qobject_cast<CasellaTesto*>(oggetto))
        return new CasellaAccessibile(casella);
    return nullptr;
}

} // namespace

CasellaTesto::CasellaTesto(QWidget* parent)
    : QLineEdit(parent)
{
    // Qt keeps one copy of a factory, however often it is installed.
    QAccessible::installFactory(crea);
}
