// Labels whose text changes with every capture or reading.
#pragma once

class QLabel;
class QString;

// Holds `label` at the size its widest expected text needs. A label whose
// size hint follows its text asks for a new layout at every change, and the
// tab widget around the page repaints the whole page for each one.
void HoldLabelSize(QLabel& label, const QString& widest);
