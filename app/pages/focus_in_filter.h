// Tells when one of the watched widgets takes the focus: the "enter" event
// of a control, which Qt widgets have no signal for.
#pragma once

#include <QObject>

class QWidget;

class FocusInFilter : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    void Watch(QWidget& widget);

  signals:
    void Entered();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
