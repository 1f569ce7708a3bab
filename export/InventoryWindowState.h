#pragma once
// What the export window shows between the user's steps: which buttons work in each phase of a
// run, and the status grid's seven rows. Whatever happens, a phase that ends a run leaves the user
// a way on (another file, another analysis) and a way out.

#include <QString>
#include <array>

class Grid;
struct GridImageList;

enum class InventoryPhase {
    Opened,         // nothing chosen yet
    Ready,          // a database to analyze
    Running,        // the copy and the analysis run on their thread
    NoDatabase,     // no database file to analyze: another one can be chosen
    Failed,         // the copy or the reading failed: another try, or another file
    Counting,       // the scores count up
    ShownEnhanced,  // the run is shown and proposes changes
    ShownUnchanged, // the run is shown and found nothing to change
};

struct InventoryButtons {
    bool SetDBPath = false;
    bool Process = false;
    bool ExportCSV = false;
    bool Exit = false;
    bool CopyShare = false;

    friend bool operator==(const InventoryButtons&, const InventoryButtons&) = default;
};

namespace InventoryWindowState {

InventoryButtons ButtonsFor(InventoryPhase phase);

// The status grid's rows, top to bottom.
inline constexpr std::array<const char*, 7> StatusRows{"DBPathStatRow",  "DBPathRow",      "DBFileSizeRow",
                                                       "DBBackupStatRow", "DBBackupPathRow", "DBEnhStatusRow",
                                                       "DBReadyToExportRow"};

// One column, the seven rows, the small fonts of the path and size rows; icons from `icons`.
void InitStatusGrid(Grid& status, const GridImageList& icons);
// Every row empty, the status rows' icons blank.
void ResetStatusGrid(Grid& status);
// A row's text and, unless empty, its icon.
void SetStatus(Grid& status, const char* row, const QString& text, const QString& icon = QString());

} // namespace InventoryWindowState
