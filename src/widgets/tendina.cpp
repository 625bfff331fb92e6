#include "widgets/tendina.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// Qt has no selection interface for assistive technology on Linux: a screen reader that looks
// there for the choice (orca) falls back on the box's text, which this interface gives as the
// choice shown, selected as in an editable box after an arrow. A new choice is told as text put
// there, which such a reader speaks when it is the selection.
class TendinaAccessibile : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TendinaAccessibile(Tendina* tendina)
        : QAccessibleWidget(tendina, QAccessible::ComboBox)
    {
    }

    Tendina* tendina() const { return static_cast<Tendina*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType tipo) override
    {
        if (tipo == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return tendina()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = tendina()->view()->isVisible();
        s.readOnly = tendina()->solaLettura();
        return s;
    }

    int childCount() const override { return 1; }

    QAccessibleInterface* child(int indice) const override
    {
        return indice == 0 ? QAccessible::queryAccessibleInterface(tendina()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* figlio) const override
    {
        return figlio && figlio->object() == tendina()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        QStringList nomi = QAccessibleWidget::actionNames();
        if (widget()->isEnabled() && !tendina()->solaLettura())
            nomi.prepend(showMenuAction());
        return nomi;
    }

    void doAction(const QString& nome) override
    {
        if (nome == showMenuAction()) {
            tendina()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(nome);
    }

    // QAccessibleTextInterface: the choice shown, read only.

    QString text(int inizio, int fine) const override
    {
        return tendina()->currentText().mid(inizio, fine - inizio);
    }
    int characterCount() const override { return int(tendina()->currentText().size()); }
    QString attributes(int, int* inizio, int* fine) const override
    {
        *inizio = 0;
        *fine = characterCount();
        return QString();
    }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    int selectionCount() const override { return characterCount() > 0 ? 1 : 0; }
    void selection(int indice, int* inizio, int* fine) const override
    {
        *inizio = 0;
        *fine = indice == 0 ? characterCount() : 0;
    }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
};

QAccessibleInterface* crea(const QString& classe, QObject* oggetto)
{
    if (classe == QLatin1String("Tendina") && oggetto && oggetto->isWidgetType())
        return new TendinaAccessibile(static_cast<Tendina*>(oggetto));
    return nullptr;
}

} // namespace

Tendina::Tendina(QWidget* parent)
    : QComboBox(parent)
{
    // Qt keeps one copy of a factory, however often it is installed.
    QAccessible::installFactory(crea);
    // The list may be wider than the box: a choice whose words are longer shows whole there.
    setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // The choice shown is the one selected in the list, also while the list is shut, so that a
    // screen reader finds it there; and a change is told, as the choice is the box's value.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int indice) {
        // Selected, not made current: assistive technology takes a list's current item for the
        // one that has the keyboard's focus.
        view()->selectionModel()->select(
            model()->index(indice, modelColumn()), QItemSelectionModel::ClearAndSelect);
        QAccessibleValueChangeEvent cambio(this, currentText());
        QAccessible::updateAccessibility(&cambio);
        // Only the new text: told that the old one went, a reader says its selection went.
        if (!currentText().isEmpty()) {
            QAccessibleTextInsertEvent testo(this, 0, currentText());
            QAccessible::updateAccessibility(&testo);
        }
    });
}

void Tendina::impostaSolaLettura(bool solaLettura)
{
    m_solaLettura = solaLettura;
    if (solaLettura)
        hidePopup();
}

void Tendina::showPopup()
{
    if (m_solaLettura)
        return;
    // Every choice whole, however narrow the box.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 4);
    QComboBox::showPopup();
}

void Tendina::keyPressEvent(QKeyEvent* event)
{
    // Tab and Backtab never get here: the focus moves before. The rest would change the choice.
    if (m_solaLettura) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void Tendina::wheelEvent(QWheelEvent* event)
{
    if (m_solaLettura) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
