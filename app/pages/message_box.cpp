/*
 * Shows a message without waiting for its answer, and builds the text for a register write that
 * was refused.
 */
#include "pages/message_box.h"

#include <QCoreApplication>

void OpenMessageBox(QWidget& window, QMessageBox::Icon icon, const QString& name,
                    const QString& text) {
    auto* box = new QMessageBox(icon, window.windowTitle(), text, QMessageBox::Ok, &window);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QString QueueFullMessage(std::uint16_t reg) {
    // Four upper-case digits: 26 shows as 0x001A.
    return QCoreApplication::translate("QueueFullMessage", "寄存器0x%1未写入: 发送队列已满")
        .arg(QString::asprintf("%04X", unsigned{reg}));
}
