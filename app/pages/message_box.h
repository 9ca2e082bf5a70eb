// The message boxes the pages show. None is run with exec(): that would run
// the link's reports and the user's keystrokes inside the handler that shows
// it, and the communication thread waits while a report is being handed over.
#pragma once

#include <cstdint>

#include <QMessageBox>

class QString;
class QWidget;

// Opens a box over `window` that deletes itself when closed; `name` is its
// object name, by which tests find it.
void OpenMessageBox(QWidget& window, QMessageBox::Icon icon, const QString& name,
                    const QString& text);

// What the box says when the link refused a write of `reg` because too many
// writes already wait for the instrument.
QString QueueFullMessage(std::uint16_t reg);
