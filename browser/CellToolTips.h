#pragma once
// The informational tooltips of the browser: the header hint of the blue-header columns and the
// cell tips that explain a device row's presence state, web interface, device type guess, estimated
// age and scan difficulty. Pure texts; the view shows them with ToolTipRichText.

#include "browser/StatusIcons.h"
#include "core/Value.h"

#include <QString>
#include <optional>

namespace CellToolTips {

enum class TipIcon { None, Information, Warning };

struct ToolTip {
    QString Title; // may be empty
    QString Text;  // paragraphs separated by CR LF line breaks
    TipIcon Icon = TipIcon::None;
};

// The hint of a column header drawn in the tooltip colour, while the tips are switched on.
std::optional<ToolTip> HeaderToolTip(bool tipsOn, bool headerIsTipColoured);

// Whether a cell may show an informational tip at all: a row (not 0), tips on, and under a
// tip-coloured header only device rows (level 1).
bool WantsCellTip(bool tipsOn, int row, bool headerIsTipColoured, int rowLevel);

// `MachineNameNB` and `NBScanStat`: the presence state of the row; the title is the displayed
// name of the device (outside text).
ToolTip StatusToolTip(const Value& nbOn, const QString& machineName);

// `NBIP`: `extraIconKey` is the cell's web icon ("Blank17" when the device shows no web interface);
// `stillProbing` while the row's `NBThrdID` cell is not empty.
ToolTip AddressToolTip(const QString& extraIconKey, bool stillProbing);

// `NBDevDispType`, titled with the column's header text.
ToolTip DeviceTypeToolTip(const QString& headerText);

// `NBMacDate`: by the row's `NBMacDateAcc` value, with the year `macDate` and the current year.
// An accuracy the rules do not know keeps `passedText` (the text the grid offered) as paragraph.
ToolTip MacDateToolTip(const Value& accuracy, const Value& macDate, int currentYear, const QString& passedText);

// `NBScanEase`: nullopt for a value that is no known difficulty.
std::optional<ToolTip> ScanEaseToolTip(const Value& scanEase);

// The cells of a device row the tips read.
struct TipCells {
    Value NBOn;
    QString MachineName;          // displayed text of `MachineNameNB`
    QString AddressExtraIcon;     // web icon key of `NBIP`
    bool StillProbing = false;    // `NBThrdID` not empty
    QString DeviceTypeHeader;     // header text of `NBDevDispType`
    Value MacDateAccuracy;        // `NBMacDateAcc`
    Value MacDate;                // `NBMacDate`
    Value ScanEase;               // `NBScanEase`
};

// The tip of a cell of the column `columnKey` (once WantsCellTip said yes); nullopt where the
// column has no informational tip, so the grid's own clipped-text tip remains.
std::optional<ToolTip> CellToolTip(const QString& columnKey, const TipCells& cells, int currentYear,
                                   const QString& passedText);

// The tip as rich text for the view: the title in bold above the text. Title and text are escaped,
// so a device name such as "<img src=...>" shows as the characters it is made of.
QString ToolTipRichText(const ToolTip& tip);

} // namespace CellToolTips
