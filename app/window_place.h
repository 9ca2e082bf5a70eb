// Where a window opens: at the size it asks for, but never larger than the
// screen's available area, and centred on that area or on its owner window.
// Pure geometry, so that a test can try any screen.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The client geometry of a window whose client area wants `client` and whose
// frame adds `frame` around it, centred on `centre` and moved, when it would
// stick out, so that its frame lies inside `available`.
QRect PlaceWindow(QSize client, QMargins frame, QPoint centre, const QRect& available);

// The frame the window system adds around `window`: the one it reports once
// the window is shown, an estimate from the style before that.
QMargins WindowFrame(const QWidget& window);

// Gives `window` the client size `client`, or less where its screen is
// smaller, centred on `centre` (the centre of the available screen area when
// null) and inside that area. The screen is the one under `centre`, else the
// window's own.
void OpenWindowAt(QWidget& window, QSize client, const QPoint* centre = nullptr);
