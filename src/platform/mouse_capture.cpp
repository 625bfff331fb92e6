#include "platform/mouse_capture.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace Platform::MouseCapture {

namespace {

// QPointer clears itself when the widget is destroyed.
QPointer<QWidget>& taken()
{
    static QPointer<QWidget> widget;
    return widget;
}

QtMessageHandler previousHandler = nullptr;

// Window systems without pointer grabs (the headless one; Wayland, which grabs only for popups)
// still route the pointer inside the program as asked, but complain on every grab; that
// complaint says nothing here.
void withoutGrabComplaint(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg
        && (text == QLatin1String("This plugin does not support grabbing the mouse")
            || text
                == QLatin1String("This plugin supports grabbing the mouse only for popup windows")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

template<typename Action> void quietly(Action action)
{
    previousHandler = qInstallMessageHandler(withoutGrabComplaint);
    action();
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

} // namespace

QWidget* holder()
{
    QWidget* widget = taken().data();
    if (!widget)
        return nullptr;
    // Qt moves the grab elsewhere on its own (a popup opens, someone else grabs): only the
    // widget that Qt still routes the pointer to counts as holding it.
    if (QWidget::mouseGrabber() != widget) {
        taken().clear();
        return nullptr;
    }
    // A widget that is no longer shown would swallow every click of the program.
    if (!widget->isVisible()) {
        quietly([widget] { widget->releaseMouse(); });
        taken().clear();
        return nullptr;
    }
    return widget;
}

void set(QWidget* widget)
{
    if (!widget) {
        release();
        return;
    }
    if (holder() == widget)
        return;
    release();
    quietly([widget] { widget->grabMouse(); });
    if (QWidget::mouseGrabber() == widget)
        taken() = widget;
}

void release()
{
    if (QWidget* widget = holder())
        quietly([widget] { widget->releaseMouse(); });
    taken().clear();
}

} // namespace Platform::MouseCapture
