// The calibration window: input and output calibration pages and the
// calibration log. Closing it only hides it.
#pragma once

#include <memory>

#include <QWidget>

#include "link/link_events.h"

class TLogBox;

namespace Ui {
class TFormCalib;
}
namespace vantrel {
class FanOutEvents;
}

class TFormCalib : public QWidget, private vantrel::LinkEvents {
    Q_OBJECT

  public:
    explicit TFormCalib(QWidget* parent = nullptr);
    ~TFormCalib() override;

    // Shows the window centred over `owner`, without making it modal.
    void ShowOver(const QWidget& owner);
    // Adds what takes the link's reports: the window's log, which no one
    // page owns, and its pages.
    void RegisterPages(vantrel::FanOutEvents& reports);

  private:
    // The link's lines for this window's log.
    void LogLine(vantrel::LogTarget target, const QString& text) override;

    std::unique_ptr<Ui::TFormCalib> ui;
    std::unique_ptr<TLogBox> log_;  // Memo1
};
