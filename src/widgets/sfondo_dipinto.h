#pragma once

// A control that paints its own background (the palette's colour of its background role) at the
// start of each paint, where Qt's own fill (autoFillBackground) or a promise to paint every pixel
// (WA_OpaquePaintEvent) would serve elsewhere: in a fixed-size window under Wayland with Qt's own
// title bar, children that carry either attribute are not drawn at all. Painted first, the
// background looks the same to the pixel as Qt's fill.

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

template<class Base> class SfondoDipinto : public Base {
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter pittore(this);
            pittore.fillRect(event->rect(), this->palette().color(this->backgroundRole()));
        }
        Base::paintEvent(event);
    }
};
