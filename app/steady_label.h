// Labels whose text changes with every capture or reading.
#pragma once

class QLabel;
class QString;

// Holds `label` at the size its text needs now. A label whose size follows
// its text asks for a new layout at every change, and the tab widget around
// the page then repaints all of it.
void HoldLabelSize(QLabel& label);

// Shows `text` in a held label. A text wider than any before widens the
// label once (one layout); a narrower one leaves it as it is.
void SetHeldText(QLabel& label, const QString& text);
