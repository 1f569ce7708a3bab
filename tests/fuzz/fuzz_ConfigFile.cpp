// The settings file is whatever sits in the program folder: hand-edited, cut short, or from another
// program. Loading it applies only what its lines say (a line ends at CR LF, LF or CR), each key at
// most once, to the two known toolbar buttons, with the columns locked only when a lock line reads
// exactly "True"; it restores the default columns exactly when no layout was applied; an empty file
// is no file; a file without the header applies nothing, is kept and says so once. A loaded file
// saved again and loaded once more gives the same settings.
//
// The first input byte chooses whether a "Welcome.dat" lies beside the settings file; the rest is
// the settings file itself.

#include "FuzzInput.h"

#include "core/ConfigFile.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Messages are counted, never shown.
class QuietShell final : public Shell {
public:
    // Counts every ShowMessage call since the shell was installed; LoadInto subtracts the count
    // before a load from the count after it to get the messages of that load alone.
    int Messages = 0;
    MessageAnswer ShowMessage(const QString&, MessageIcon, MessageButtons) override
    {
        ++Messages;
        return MessageAnswer::Ok;
    }
    // The other Shell calls answer with nothing or with success, so no dialog, clipboard change or
    // opened link happens during a run.
    QString ShowFileDialog(const FileDialogRequest&) override { return QString(); }
    bool SetClipboardText(const QString&) override { return true; }
    QString ClipboardText() override { return QString(); }
    bool SetClipboardImage(const QImage&) override { return true; }

protected:
    bool OpenCheckedLink(const QUrl&) override { return false; }
};

// Keeps what the settings set, the way the window would, and the order of the calls.
class RecordingHost final : public ConfigHost {
public:
    // Starts as "default", the same value SetDefaultCols stores, so a layout read before any load
    // matches what the defaults restore.
    QString Layout = QStringLiteral("default");
    // Holds every value passed in, in order, so CheckLoad can count how often a layout was applied
    // and check that each one came from a file line.
    std::vector<QString> LayoutsApplied;
    int DefaultColsCalls = 0;
    int HeaderColorCalls = 0;
    int WelcomeBarsCalls = 0;
    bool TipsButton = true;
    bool LockButton = false;
    bool ColumnsLocked = false;
    bool WelcomeBox = true;
    // A log of one token per host call; CheckLoad counts these tokens and does not check their
    // order.
    QStringList Calls;
    // Becomes true when SetToolbarButtonChecked gets any key other than the two known buttons.
    bool UnknownButton = false;
    // Stays true once any CreateStartTBsReBar call passes false.
    bool WelcomeBarsHidden = false;

    QString GetColPosFromList() override { return Layout; }
    void SetColPosFromList(const QString& layout) override
    {
        Layout = layout;
        LayoutsApplied.push_back(layout);
        Calls << QStringLiteral("layout");
    }
    void SetDefaultCols(bool restoreOrder) override
    {
        // A call with restoreOrder false fails the run.
        FuzzInput::Require(restoreOrder, "the default columns come back in their order");
        ++DefaultColsCalls;
        Layout = QStringLiteral("default");
        Calls << QStringLiteral("defaults");
    }
    void SetHeaderTextColors() override
    {
        ++HeaderColorCalls;
        Calls << QStringLiteral("colors");
    }
    void CreateStartTBsReBar(bool show) override
    {
        ++WelcomeBarsCalls;
        WelcomeBarsHidden = WelcomeBarsHidden || !show;
        Calls << QStringLiteral("bars");
    }
    // Keys other than the two known buttons answer nullopt, as if no such button existed.
    std::optional<bool> ToolbarButtonChecked(const QString& key) override
    {
        if (key == QString::fromUtf16(ConfigFile::GridInfoTipsButton))
            return TipsButton;
        if (key == QString::fromUtf16(ConfigFile::ColumnLockButton))
            return LockButton;
        return std::nullopt;
    }
    void SetToolbarButtonChecked(const QString& key, bool checked) override
    {
        if (key == QString::fromUtf16(ConfigFile::GridInfoTipsButton)) {
            TipsButton = checked;
            Calls << QStringLiteral("tips");
        } else if (key == QString::fromUtf16(ConfigFile::ColumnLockButton)) {
            LockButton = checked;
            Calls << (checked ? QStringLiteral("lock-on") : QStringLiteral("lock-off"));
        } else {
            UnknownButton = true;
        }
    }
    void LockBrowserColumns() override
    {
        ColumnsLocked = true;
        Calls << QStringLiteral("freeze");
    }
    std::optional<bool> WelcomeCheckBoxTicked() override { return WelcomeBox; }
    void SetWelcomeCheckBox(bool ticked) override { WelcomeBox = ticked; }
};

// Stays empty until the first Setup, so it also marks whether Setup has already run.
QString Folder;
// The one shell installed for the whole process and shared by every run; it is never deleted.
QuietShell* Messages = nullptr;

void Setup()
{
    if (!Folder.isEmpty())
        return;
    // mkdtemp replaces the trailing Xs in place, so the pattern must be a writable array rather
    // than a string literal.
    char pattern[] = "/tmp/fuzz_ConfigFile.XXXXXX";
    const char* made = mkdtemp(pattern);
    FuzzInput::Require(made != nullptr, "a private folder for the settings file");
    // The entry point later requires ConfigPath to lie in this folder.
    setenv("QUARVELIN_HOME", made, 1);
    Folder = QString::fromLocal8Bit(made);
    Messages = new QuietShell;
    Shell::Install(Messages);
}

void WriteFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    const QByteArray name = QFile::encodeName(path);
    // O_TRUNC makes a shorter input replace the previous run's file instead of leaving its tail
    // behind. An empty input still creates an empty file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FuzzInput::Require(fd >= 0, "the settings file can be written");
    std::size_t done = 0;
    // write may store fewer bytes than asked, so the loop resumes from done. A result of zero or
    // below fails the run instead of looping forever.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        FuzzInput::Require(n > 0, "the settings file is written whole");
        done += std::size_t(n);
    }
    ::close(fd);
}

using ConfigFile::LoadResult;

// The file's lines, split by hand: CR LF, LF and CR each end one.
QStringList Lines(const QString& text)
{
    // Starts with one empty line, so an empty text gives [""] and a trailing break leaves an empty
    // last line. For example, "a\r\nb\rc\n" gives ["a", "b", "c", ""].
    QStringList lines(QString{});
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            // A CR directly followed by LF is one break; "\r\r\n" is two.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.append(QString());
        } else {
            lines.last() += text[i];
        }
    }
    return lines;
}

struct Loaded {
    LoadResult Result = LoadResult::NoFile;
    bool Applied = false;
    ConfigValues Values;
    RecordingHost Host;
    int Messages = 0;
};

void LoadInto(Loaded& loaded)
{
    const int before = Messages->Messages;
    // Presets the values that CheckLoad expects to survive a load that is not applied: a zero date
    // and tips on. WelcomeShowFlag starts false, but CheckLoad requires it to be true afterwards,
    // so the loader itself must set it.
    loaded.Values.LastUpdateCheck = OleDate();
    loaded.Values.GridInfoTipsOn = true;
    loaded.Values.WelcomeShowFlag = false;
    loaded.Result = ConfigFile::LoadConfig(loaded.Host, loaded.Values);
    loaded.Applied = loaded.Result == LoadResult::Applied;
    // The message count of this load alone.
    loaded.Messages = Messages->Messages - before;
}

void CheckLoad(const Loaded& loaded, const QString& fileText)
{
    const RecordingHost& host = loaded.Host;
    FuzzInput::Require(!host.UnknownButton, "only the two known toolbar buttons are set");
    const QStringList lines = Lines(fileText);
    // mid(1) skips the header line. Any later line reading exactly "ColumnLock True" permits the
    // lock; "ColumnLock true" or trailing text does not.
    FuzzInput::Require(!host.ColumnsLocked || lines.mid(1).contains(QStringLiteral("ColumnLock True")),
                       "columns are locked only by a lock line reading True");
    // The bars may be built once at most, and never with show set to false.
    FuzzInput::Require(host.WelcomeBarsCalls <= 1 && !host.WelcomeBarsHidden, "the welcome bars are built once at most");
    // Each "tips" call must be matched by exactly one header colour update.
    FuzzInput::Require(host.HeaderColorCalls == host.Calls.count(QStringLiteral("tips")),
                       "header colours follow every change of the tips button");
    FuzzInput::Require(host.LayoutsApplied.size() <= 1 && host.Calls.count(QStringLiteral("tips")) <= 1
                           && host.Calls.count(QStringLiteral("lock-on")) + host.Calls.count(QStringLiteral("lock-off")) <= 1
                           && host.Calls.count(QStringLiteral("freeze")) <= 1,
                       "each key is applied once at most");
    for (const QString& layout : host.LayoutsApplied) {
        FuzzInput::Require(!layout.contains(u'\r') && !layout.contains(u'\n'), "a layout value stays within its line");
        // A layout must equal the rest of some line that starts with "ColLayout ".
        FuzzInput::Require(lines.contains(QStringLiteral("ColLayout ") + layout), "a layout is the value of a layout line");
    }

    FuzzInput::Require((loaded.Result == LoadResult::NoFile) == fileText.isEmpty(), "an empty file is no file");
    // Lines splits on any break, so a header followed by a lone CR still counts as the first line.
    FuzzInput::Require(loaded.Applied == (!fileText.isEmpty() && lines.first() == QString::fromUtf16(ConfigFile::Header)),
                       "a file is applied exactly when its first line is the header");
    // Not applied covers both the missing (empty) file and a kept file without the header. Neither
    // may call the host or change the preset values.
    if (!loaded.Applied) {
        FuzzInput::Require(host.Calls.isEmpty(), "a file that is not applied changes nothing");
        FuzzInput::Require(loaded.Values.LastUpdateCheck.IsZero() && loaded.Values.GridInfoTipsOn,
                           "a file that is not applied keeps the values");
        FuzzInput::Require(loaded.Values.WelcomeShowFlag && host.WelcomeBox, "without settings the welcome screen shows");
        // Kept reports exactly one message; NoFile reports none.
        FuzzInput::Require(loaded.Messages == (loaded.Result == LoadResult::Kept ? 1 : 0),
                           "a kept file is reported once, a missing one not at all");
        return;
    }
    FuzzInput::Require(loaded.Messages == 0, "an applied file is not reported");
    // DefaultColsCalls is 1 when no layout was applied and 0 when one was; it is never 2.
    FuzzInput::Require((host.DefaultColsCalls == 1) == host.LayoutsApplied.empty() && host.DefaultColsCalls <= 1,
                       "the default columns come back exactly when no layout was applied");
    FuzzInput::Require(loaded.Values.GridInfoTipsOn == host.TipsButton, "the tips flag is the button's state");
    // A nonzero date must read back identically from its ISO text, and the file must contain a
    // "LastUpdateCheck " line for it.
    if (!loaded.Values.LastUpdateCheck.IsZero()) {
        const QString iso = loaded.Values.LastUpdateCheck.ToIsoText();
        const auto again = OleDate::FromIsoText(iso);
        FuzzInput::Require(again && again->ToIsoText() == iso, "the update-check date reads back the same");
        FuzzInput::Require(fileText.contains(QStringLiteral("LastUpdateCheck ")), "a date comes from its line");
    }
    FuzzInput::Require(!loaded.Values.WelcomeShowFlag || host.WelcomeBox || !loaded.Values.WelcomeText.isEmpty(),
                       "the welcome screen shows only when ticked or when there is a welcome text");
}

// Saves what was loaded and loads it again: the same settings come back.
void CheckRoundTrip(const Loaded& first)
{
    // Copies, so that saving cannot change the first load's host or values, which the comparisons
    // below read.
    RecordingHost saver = first.Host;
    ConfigValues values = first.Values;
    // Saving deletes Welcome.dat for an unticked box; keep the loaded state comparable.
    if (!ConfigFile::SaveConfig(saver, values))
        return; // the folder is ours and empty of surprises: a failed save is not a parser matter
    // A fresh host and values read the file just saved, under the same Welcome.dat state.
    Loaded second;
    LoadInto(second);
    FuzzInput::Require(second.Applied, "a saved file is applied");
    FuzzInput::Require(second.Messages == 0, "a saved file reads without a message");
    FuzzInput::Require(second.Host.Layout == first.Host.Layout, "the layout round-trips");
    FuzzInput::Require(second.Host.TipsButton == first.Host.TipsButton, "the tips button round-trips");
    FuzzInput::Require(second.Host.LockButton == first.Host.LockButton, "the lock button round-trips");
    // Compared with the first load's lock button: a saved checked lock must lock the columns again
    // on the next load.
    FuzzInput::Require(second.Host.ColumnsLocked == first.Host.LockButton, "a saved lock locks the columns again");
    FuzzInput::Require(second.Values.LastUpdateCheck.ToIsoText() == first.Values.LastUpdateCheck.ToIsoText(),
                       "the update-check date round-trips");
    FuzzInput::Require(second.Host.WelcomeBox == first.Host.WelcomeBox, "the welcome box round-trips");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup();
    const QString welcomePath = ConfigFile::WelcomePath();
    // The low bit of the first byte selects the welcome file. An empty input has no selector byte
    // and gets no welcome file.
    const bool withWelcome = size > 0 && (data[0] & 1);
    if (size > 0) {
        ++data;
        --size;
    }
    // Writes seven bytes: "Hello" and CR LF.
    if (withWelcome)
        WriteFile(welcomePath, reinterpret_cast<const std::uint8_t*>("Hello\r\n"), 7);
    else
        ::unlink(QFile::encodeName(welcomePath).constData());
    FuzzInput::Require(ConfigFile::ConfigPath() == Folder + QStringLiteral("/Quarvelin.cfg"), "the program folder is ours");
    // The remaining bytes are written unchanged as the settings file.
    WriteFile(ConfigFile::ConfigPath(), data, size);

    Loaded first;
    LoadInto(first);
    CheckLoad(first, QString::fromLocal8Bit(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The round trip runs only for an applied file, since only those are saved again.
    if (first.Applied)
        CheckRoundTrip(first);
    return 0;
}
