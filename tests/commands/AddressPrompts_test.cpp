// Adding a range or one address: what each bar accepts, in which mode, from which clipboard.

#include "commands/AddressPrompts.h"

#include "support/CommandFakes.h"
#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

namespace {

using AddressPrompts::RangeVariant;

// Collects what one prompt produced: the engine calls followed by the window calls, the texts of
// the message boxes, and the default of the first input box.
struct Outcome {
    QStringList Scans;   // what reached the engine
    QStringList Messages;
    QString Default;     // what the box offered
};

// Runs one prompt on fresh fakes. single picks AddOneIP, which ignores variant, or AddIPRange. The
// clipboard and one scripted answer feed the box, with nullopt acting as Cancel. browserRows
// become the window's rows, which the range prompt checks for an existing /24.
Outcome Prompt(bool single, RangeVariant variant, bool developer, const QString& clipboard,
            std::optional<QString> answer, QStringList browserRows = {})
{
    ScriptedShell shell;
    shell.Clipboard = clipboard;
    shell.InputAnswers = {answer};
    RecordingScans scans;
    RecordingWindow window;
    window.Developer = developer;
    window.BrowserRows = browserRows;
    if (single)
        AddressPrompts::AddOneIP(scans, window);
    else
        AddressPrompts::AddIPRange(variant, scans, window);
    // Default stays empty when the prompt showed no input box.
    Outcome o{scans.Calls, {}, shell.InputBoxes.isEmpty() ? QString() : shell.InputBoxes[0].Default};
    for (const auto& m : shell.Messages)
        o.Messages << m.Text;
    // Window calls are appended after the scan calls, so a window "Select" shows up in Scans too.
    o.Scans << window.Calls;
    return o;
}

// The command bar adds any range, even a public one. The detail bar refuses public ranges with
// InternetRefusal unless developer mode is on. An added range becomes the /24 source with host .1.
// Cancel and an empty answer do nothing and show no message. Non-addresses and three-part forms
// get InvalidRange. A /24 already in the rows is selected instead, with a message that differs by
// bar.
TEST(AddressPrompts, AddRangeOnBothBars)
{
    // The two bars' texts differ only by "for you", so each bar is checked against its own.
    const QString exists16 = u"The /24 subnet 10.10.5.x already exists.  It will be selected after clicking OK."_qs;
    const QString exists20 =
        u"The /24 subnet 10.10.5.x already exists.  It will be selected for you after clicking OK."_qs;
    struct Case {
        const char* What;
        RangeVariant Variant;
        bool Developer;
        std::optional<QString> Answer;
        QStringList Rows;
        QStringList Scans;
        QStringList Messages;
    };
    const RangeVariant bar16 = RangeVariant::CommandBar;
    const RangeVariant bar20 = RangeVariant::DetailBar;
    const Case cases[] = {
        {"private on the command bar", bar16, false, u"10.10.5.7"_qs, {}, {u"Source 10.10.5.1 User-added range"_qs}, {}},
        {"public on the command bar", bar16, false, u"8.8.8.8"_qs, {}, {u"Source 8.8.8.1 User-added range"_qs}, {}},
        {"public on the detail bar", bar20, false, u"8.8.8.8"_qs, {}, {}, {AddressPrompts::InternetRefusal}},
        {"public on the detail bar in developer mode", bar20, true, u"8.8.8.8"_qs, {},
         {u"Source 8.8.8.1 User-added range"_qs}, {}},
        {"cancelled", bar20, false, std::nullopt, {}, {}, {}},
        {"left empty", bar16, false, u""_qs, {}, {}, {}},
        {"not an address", bar16, false, u"printer"_qs, {}, {}, {AddressPrompts::InvalidRange}},
        {"a short form", bar20, false, u"10.10.5"_qs, {}, {}, {AddressPrompts::InvalidRange}},
        {"existing range, command bar", bar16, false, u"10.10.5.7"_qs, {u"10.10.5."_qs}, {u"Select 10.10.5."_qs},
         {exists16}},
        {"existing range, detail bar", bar20, false, u"10.10.5.7"_qs, {u"10.10.5."_qs}, {u"Select 10.10.5."_qs},
         {exists20}},
    };
    for (const Case& c : cases) {
        const Outcome o = Prompt(false, c.Variant, c.Developer, QString(), c.Answer, c.Rows);
        EXPECT_EQ(o.Scans, c.Scans) << c.What;
        EXPECT_EQ(o.Messages, c.Messages) << c.What;
    }
}

TEST(AddressPrompts, AddOneAddressProbesPrivateOnesOrAnyInDeveloperMode)
{
    struct Case {
        const char* What;
        bool Developer;
        std::optional<QString> Answer;
        QStringList Scans;
        QStringList Messages;
    };
    // The first two rows sit on the edge of 172.16/12: its last address is probed, and the next
    // one is refused unless developer mode is on.
    const Case cases[] = {
        {"last of 172.16/12", false, u"172.31.255.255"_qs, {u"Probe 172.31.255.255"_qs}, {}},
        {"just past it", false, u"172.32.0.1"_qs, {}, {AddressPrompts::InternetRefusal}},
        {"just past it, developer mode", true, u"172.32.0.1"_qs, {u"Probe 172.32.0.1"_qs}, {}},
        {"not an address", false, u"nas-01"_qs, {}, {u"nas-01 doesn't seem to be an IP."_qs}},
        {"cancelled", false, std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        const Outcome o = Prompt(true, RangeVariant::CommandBar, c.Developer, QString(), c.Answer);
        EXPECT_EQ(o.Scans, c.Scans) << c.What;
        EXPECT_EQ(o.Messages, c.Messages) << c.What;
    }
}

// The box offers the first dotted address found in the clipboard, cut out of the words and blanks
// around it, or nothing. The answer is Cancel, so only the offered default is compared.
TEST(AddressPrompts, TheBoxOffersTheAddressOnTheClipboard)
{
    struct Case {
        bool Single;
        QString Clipboard;
        QString Default;
    };
    const Case cases[] = {
        {false, u"ping 10.10.5.7 now"_qs, u"10.10.5.7"_qs},
        {true, u"ping 10.10.5.7 now"_qs, u"10.10.5.7"_qs},
        {true, u"  192.168.0.4 "_qs, u"192.168.0.4"_qs},
        {true, u"fileserver"_qs, u""_qs},
        {false, u"nothing here"_qs, u""_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Prompt(c.Single, RangeVariant::CommandBar, false, c.Clipboard, std::nullopt).Default, c.Default)
            << c.Clipboard.toStdString();
}

} // namespace
