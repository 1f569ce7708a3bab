#pragma once
// The settings file "Quarvelin.cfg" in the program folder: the few choices that outlive one run.
// The file is text with CR LF line ends: the header line "QuarvelinConfig", then one line per key,
// the key with its trailing blank followed by the value. Booleans are on only when the value is
// exactly "True". Dates are ISO 8601 text ("2026-12-14T08:30:00"), so a file read under another
// locale means the same time. Reading also takes LF or CR alone as a line end (a file copied
// through a tool that converted them), and applies each key once: its last line wins.

#include "core/OleDate.h"

#include <QString>
#include <optional>

// What the settings touch in the running program. The main window implements it; tests record.
class ConfigHost {
public:
    virtual ~ConfigHost() = default;
    // The network browser's column layout string, and applying one.
    virtual QString GetColPosFromList() = 0;
    virtual void SetColPosFromList(const QString& layout) = 0;
    // Restores the default columns and their order.
    virtual void SetDefaultCols(bool restoreOrder) = 0;
    virtual void SetHeaderTextColors() = 0;
    // Builds the welcome toolbars.
    virtual void CreateStartTBsReBar(bool show) = 0;
    // The checked state of a button of the browser toolbar, by key; nullopt when it cannot be read.
    virtual std::optional<bool> ToolbarButtonChecked(const QString& key) = 0;
    virtual void SetToolbarButtonChecked(const QString& key, bool checked) = 0;
    // Freezes the network browser's columns up to and including the address column.
    virtual void LockBrowserColumns() = 0;
    // The "Display Welcome Screen at Startup" check box; nullopt when it cannot be read.
    virtual std::optional<bool> WelcomeCheckBoxTicked() = 0;
    virtual void SetWelcomeCheckBox(bool ticked) = 0;
};

// Program-wide values the settings file feeds.
struct ConfigValues {
    OleDate LastUpdateCheck;       // zero date: never checked
    bool GridInfoTipsOn = true;
    bool WelcomeShowFlag = true;
    QString WelcomeText;
};

namespace ConfigFile {

inline constexpr char16_t Header[] = u"QuarvelinConfig";
inline constexpr char16_t GridInfoTipsButton[] = u"GridInfoTips16TBtn";
inline constexpr char16_t ColumnLockButton[] = u"ColLock16TBtn";

// The file paths, in the program folder.
QString ConfigPath();
QString WelcomePath();

// The welcome text is a few lines, but it comes from the update feed, which may send more. What the
// program keeps and writes is cut to this many characters, so "Welcome.dat" stays far below the
// size the next start reads (each character is at most 4 bytes in any system encoding).
inline constexpr qsizetype WelcomeTextLimit = 64 * 1024;
// What the start reads of "Welcome.dat": more than any bounded text makes, with its line end.
inline constexpr qint64 WelcomeFileLimit = 1024 * 1024;

// The text cut to WelcomeTextLimit characters (never inside a surrogate pair).
QString BoundedWelcomeText(const QString& text);

// Writes "Welcome.dat" with the bounded text; a refusal (a link in its place) is reported as for
// every file of the program.
void SaveWelcomeText(const QString& text);

// Writes the whole file: a new file first, then renamed over the old one, so a crash or a full disk
// never leaves half a file, and a link in its place is refused rather than written through.
// Returns false when it could not be written (the old file stays); `reason` then says why.
bool SaveConfig(ConfigHost& host, ConfigValues& values, QString* reason = nullptr);

enum class LoadResult {
    NoFile,  // none there (or an empty one): nothing applied, writing one at close loses nothing
    Applied, // read and applied
    Kept,    // there but not read or rejected: the user was told, and it must stay as it is
};

// Reads the file and applies it.
LoadResult LoadConfig(ConfigHost& host, ConfigValues& values);

} // namespace ConfigFile
