#include "window_place.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

QRect PlaceWindow(QSize client, QMargins frame, QPoint centre, const QRect& available) {
    const int extraW = frame.left() + frame.right();
    const int extraH = frame.top() + frame.bottom();
    const QSize size(std::max(1, std::min(client.width(), available.width() - extraW)),
                     std::max(1, std::min(client.height(), available.height() - extraH)));
    QRect outer(QPoint(0, 0), QSize(size.width() + extraW, size.height() + extraH));
    outer.moveCenter(centre);
    // Moved back inside from the right and bottom first, then from the left
    // and top, so that the title bar stays on the screen whatever happens.
    outer.moveRight(std::min(outer.right(), available.right()));
    outer.moveBottom(std::min(outer.bottom(), available.bottom()));
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    return outer.marginsRemoved(frame);
}

QMargins WindowFrame(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    if (outer != inner) {
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
    // Not yet shown: the window manager has not framed it. A title bar and a
    // border the style's size keep the real frame on the screen as well.
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight);
    return {border, title + border, border, border};
}

void OpenWindowAt(QWidget& window, QSize client, const QPoint* centre) {
    // Over its owner the window opens on the owner's screen.
    const QScreen* screen = centre != nullptr ? QGuiApplication::screenAt(*centre) : nullptr;
    if (screen == nullptr) {
        screen = window.screen();
    }
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        window.resize(client);
        return;
    }
    const QRect available = screen->availableGeometry();
    // A window system that frames its windows at creation tells the frame now.
    window.winId();
    window.setGeometry(PlaceWindow(client, WindowFrame(window),
                                   centre != nullptr ? *centre : available.center(), available));
}
