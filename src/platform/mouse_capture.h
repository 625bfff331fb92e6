#pragma once

// Which widget holds the pointer. The text buttons take the pointer when it first moves over them
// so that they also see the move that takes it off again; this is the one place that knows who
// holds it. Backed by QWidget::grabMouse/releaseMouse.

class QWidget;

namespace Platform::MouseCapture {

// The widget that holds the pointer, or nullptr. A widget that has been destroyed, or whose grab
// has passed to another widget (a popup, another grab), no longer holds it.
QWidget* holder();

// Gives the pointer to `widget` (taking it from whoever held it). nullptr releases it.
void set(QWidget* widget);

// Releases the pointer if a widget taken through set() still holds it.
void release();

} // namespace Platform::MouseCapture
