#pragma once
// The import preview as a grid: one row per inventory device in the analysis's order, keyed by the
// device's key and tagged with its index in the analysis's rows, every changed field coloured and
// bold, the database's values in hidden "_orig" columns right after their fields. Rows start
// hidden: the score playback reveals the enhanced ones and the filter decides the rest.

#include "export/InventoryAnalysis.h"

#include <QList>
#include <QString>

class Grid;

namespace InventoryPreview {

// Builds the columns and rows afresh from an analysis.
void Fill(Grid& preview, const QList<PreviewRow>& rows);

// Shows the exported rows, and every other row unless `onlyEnhanced`.
void FilterEnhancedRows(Grid& preview, const QList<PreviewRow>& rows, bool onlyEnhanced);

// While the user holds the button: the database's values in place of the proposed ones.
void ShowOriginals(Grid& preview, bool originals);

// The analysis's rows in the preview's current order (after a sort by the user, in that order).
QList<PreviewRow> RowsInOrder(const Grid& preview, const QList<PreviewRow>& rows);

// The preview's address comparison: dotted parts padded to three digits, compared as text.
int CompareAddresses(const QString& a, const QString& b);

} // namespace InventoryPreview
