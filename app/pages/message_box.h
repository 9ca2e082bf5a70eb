// The message boxes the pages show. None is run with exec(): that would run
// the link's reports and the user's keystrokes inside the handler that shows
// it, and the communication thread waits while a report is being handed over.
#pragma once

#include <QMessageBox>

class QString;
class QWidget;

// Opens a box over `window` that deletes itself when closed; `name` is its
// object name, by which tests find it.
void OpenMessageBox(QWidget& window, QMessageBox::Icon icon, const QString& name,
                    const QString& text);
