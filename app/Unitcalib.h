// The calibration window: input and output calibration pages and the
// calibration log. Closing it only hides it.
#pragma once

#include <memory>

#include <QWidget>

namespace Ui {
class TFormCalib;
}

class TFormCalib : public QWidget {
    Q_OBJECT

  public:
    explicit TFormCalib(QWidget* parent = nullptr);
    ~TFormCalib() override;

    // Shows the window centred over `owner`, without making it modal.
    void ShowOver(const QWidget& owner);
    void AddLogLine(const QString& text);

  private:
    std::unique_ptr<Ui::TFormCalib> ui;
};
