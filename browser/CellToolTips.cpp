/*
 * Builds the informational tooltips of the browser grid as a title, a text and an icon, and
 * renders them as rich text. WantsCellTip decides whether a cell may show a tip at all.
 * CellToolTip then picks the builder for the cell's column and feeds it the row's cells from
 * TipCells. Texts separate lines and paragraphs with CR LF, which ToolTipRichText turns into HTML
 * breaks after escaping.
 */
#include "browser/CellToolTips.h"

#include "browser/NetBrowserColumns.h"

namespace CellToolTips {

namespace {

// Br breaks a line inside a paragraph and Par leaves a blank line between paragraphs;
// ToolTipRichText renders Par as two <br> tags.
const QString Br = QStringLiteral("\r\n");
const QString Par = QStringLiteral("\r\n\r\n");

} // namespace

// A hint needs both the tips on and a tip-coloured header. Its title is empty, so ToolTipRichText
// shows no bold line.
std::optional<ToolTip> HeaderToolTip(bool tipsOn, bool headerIsTipColoured)
{
    if (!tipsOn || !headerIsTipColoured)
        return std::nullopt;
    return ToolTip{QString(),
                   QStringLiteral("Mouse over any cell with data in this or any other column with blue header text "
                                  "to show informational tooltips."),
                   TipIcon::Information};
}

bool WantsCellTip(bool tipsOn, int row, bool headerIsTipColoured, int rowLevel)
{
    // Row 0 never gets a tip, whatever the other arguments are.
    if (row == 0 || !tipsOn)
        return false;
    // Under an ordinary header any row level qualifies; under a tip-coloured one only level 1. For
    // example, tips on, row 5, coloured header and level 2 give false.
    return !headerIsTipColoured || rowLevel == 1;
}

ToolTip StatusToolTip(const Value& nbOn, const QString& machineName)
{
    using StatusIcons::NBOnState;
    QString text;
    // A state that no case names leaves the text empty, and the tip still carries the machine name
    // as its title.
    switch (StatusIcons::ClassifyNBOn(nbOn)) {
    // Both presence-found states share one text.
    case NBOnState::PresenceFound:
    case NBOnState::PresenceFoundNoTTL:
        text = QStringLiteral("There seems to be a device at this IP address that doesn't respond to pings.") + Par +
               QStringLiteral("Quarvelin Network Discovery technology was used to detect the existence of this "
                              "'hidden gem', indicated by a ruby icon") +
               Par + QStringLiteral("Other network scanners may not find unpingable devices like these.") + Par +
               QStringLiteral("While this is often done for security purposes, it can also occur with some mobile "
                              "devices or it may indicate intermittent network connection issues.");
        break;
    case NBOnState::Phantom:
        text = QStringLiteral("Known as a 'Phantom', this device may recently have been on the network, but may have "
                              "recently been turned off or left the network.") +
               Par +
               QStringLiteral("This can also occur with mobile devices or may indicate intermittent network "
                              "connection issues.");
        break;
    case NBOnState::Online:
        text = QStringLiteral("Discovered using a normal ICMP Ping.");
        break;
    case NBOnState::Offline:
        text = QStringLiteral("Device seems to be offine.");
        break;
    // Aborted and Checking both ask the user to wait.
    case NBOnState::Aborted:
    case NBOnState::Checking:
        text = QStringLiteral("Please wait until this device has finished scanning.");
        break;
    }
    return ToolTip{machineName, text, TipIcon::Information};
}

ToolTip AddressToolTip(const QString& extraIconKey, bool stillProbing)
{
    ToolTip tip;
    tip.Icon = TipIcon::Information;
    // Any extra icon key other than "Blank17" counts as a web interface. stillProbing only matters
    // when the key is "Blank17": "Blank17" with probing gives "Device Web GUI", and without
    // probing gives "No Web GUI".
    if (extraIconKey != u"Blank17") {
        tip.Title = QStringLiteral("Device Web GUI (opens default browser)");
        tip.Text = QStringLiteral(
            "Click to visit via HTTP (world icon), right-click to visit HTTPS (lock icon), if available.");
    } else if (stillProbing) {
        tip.Title = QStringLiteral("Device Web GUI");
        tip.Text = QStringLiteral("This IP is still being scanned.  Please wait until complete.");
    } else {
        tip.Title = QStringLiteral("No Web GUI");
        tip.Text = QStringLiteral("There doesn't appear to be either an HTTP (port 80) or HTTPS (port 443) web GUI "
                                  "on this device.");
    }
    // All three cases end with the same paragraph on brackets and open-IP icons.
    tip.Text += Par + QStringLiteral("Brackets indicate sequential IPs at-a-glance to aid in basic IP management.") +
                Br +
                QStringLiteral("The amount of Open (or available) IPs surrounding non-sequential IPs is indicated by "
                               "icons of various height.");
    return tip;
}

ToolTip DeviceTypeToolTip(const QString& headerText)
{
    // This is the only tip here with the warning icon; its title is the column's header text as
    // passed in.
    return ToolTip{headerText,
                   QStringLiteral("This feature attempts to identify the Device Type and is highly experimental.") +
                       Par +
                       QStringLiteral("New technology is under development to identify devices more effectively.") +
                       Br + QStringLiteral("Please do not report inaccuracies at this time."),
                   TipIcon::Warning};
}

ToolTip MacDateToolTip(const Value& accuracy, const Value& macDate, int currentYear, const QString& passedText)
{
    const QString year = macDate.ToText();
    // Age is currentYear minus macDate's numeric value; the cast to long long drops any fractional
    // part before the subtraction.
    const QString age = QString::number(currentYear - static_cast<long long>(macDate.Val()));
    const QString acc = accuracy.ToText();
    // Accuracies are matched as exact, case-sensitive texts. Any other accuracy keeps the grid's
    // passedText as the paragraph. "Made after" and "Unknown" do not use the age.
    QString paragraph = passedText;
    if (acc == u"OK")
        paragraph = QStringLiteral("This network device was most likely manufactured in ") + year +
                    QStringLiteral(" (") + age + QStringLiteral(" year(s) ago)");
    else if (acc == u"Probably")
        paragraph = QStringLiteral("This network device was probably manufactured around ") + year +
                    QStringLiteral(" (") + age + QStringLiteral(" year(s) ago?)");
    else if (acc == u"Maybe")
        paragraph = QStringLiteral("This network device may have been manufactured around ") + year +
                    QStringLiteral(" (") + age + QStringLiteral(" year(s) ago?)");
    else if (acc == u"Made after")
        paragraph = QStringLiteral(
                        "Manufactured year could not be determined, but it should have been made some time after the "
                        "year ") +
                    year;
    else if (acc == u"Unknown")
        paragraph = QStringLiteral("Manufactured year could not be determined and is therefore unknown.");
    // Every result ends with the same experimental notice and carries the information icon.
    return ToolTip{QStringLiteral("Estimated Age Detection"),
                   paragraph + Par + QStringLiteral("Estimated Age Detection in Quarvelin is currently experimental."),
                   TipIcon::Information};
}

std::optional<ToolTip> ScanEaseToolTip(const Value& scanEase)
{
    struct Row {
        const char16_t* Title;
        const char16_t* First;
        const char16_t* Second;
    };
    // Rows are ordered by rank, so rank k uses rows[k - 1]. Indexing needs ScanEaseRank to return
    // 0 to 5.
    static const Row rows[] = {
        {u"Low Scan Difficulty",
         u"Detecting information from this device was easy.  These are usually Windows machines with ADMIN$ access.",
         u"Similar software may return similar results."},
        {u"Medium Scan Difficulty",
         u"This usually means the device was easily accessible via SNMP, RPC and other methods.  This denotes "
         u"share-only access on Windows machines.",
         u"Similar software may return similar results."},
        {u"High Scan Difficulty",
         u"Common methods such as SNMP and may not be available on this device.  On Windows machines this indicates "
         u"no share or ADMIN$ access.",
         u"Similar software may return less information."},
        {u"Very High Scan Difficulty",
         u"This device has fewer ports available, therefore information is less accurate.  This may indicate a "
         u"firewall on Windows machines.",
         u"Similar software may return much less information."},
        {u"Extreme Scan Difficulty",
         u"This is the most extreme scan difficulty.  This device may have no ports open and therefore may not be "
         u"scannable.",
         u"Similar software may return much less information."},
    };
    const int rank = StatusIcons::ScanEaseRank(scanEase);
    // Rank 0 means no known difficulty, so no tip is given.
    if (rank == 0)
        return std::nullopt;
    const Row& row = rows[rank - 1];
    // Difficulty tips carry no icon.
    return ToolTip{QString::fromUtf16(row.Title),
                   QString::fromUtf16(row.First) + Par + QString::fromUtf16(row.Second), TipIcon::None};
}

std::optional<ToolTip> CellToolTip(const QString& columnKey, const TipCells& cells, int currentYear,
                                   const QString& passedText)
{
    namespace Key = NetBrowserColumns::Key;
    // The name and scan-status columns both explain the presence state.
    if (columnKey == Key::DeviceName || columnKey == Key::ScanStatus)
        return StatusToolTip(cells.NBOn, cells.MachineName);
    if (columnKey == Key::IP)
        return AddressToolTip(cells.AddressExtraIcon, cells.StillProbing);
    if (columnKey == Key::DeviceTypeHint)
        return DeviceTypeToolTip(cells.DeviceTypeHeader);
    if (columnKey == Key::MacDate)
        return MacDateToolTip(cells.MacDateAccuracy, cells.MacDate, currentYear, passedText);
    if (columnKey == Key::ScanEase)
        return ScanEaseToolTip(cells.ScanEase);
    // Any other column key gets no informational tip, which leaves the grid's own clipped-text tip
    // in place.
    return std::nullopt;
}

QString ToolTipRichText(const ToolTip& tip)
{
    // Escaping runs before the line-break replacement, so the inserted <br> tags stay markup while
    // <, > and & in the text show as characters.
    const auto escaped = [](const QString& text) {
        return text.toHtmlEscaped().replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    };
    QString html = QStringLiteral("<qt>");
    // An empty title adds no bold line.
    if (!tip.Title.isEmpty())
        html += QStringLiteral("<b>") + escaped(tip.Title) + QStringLiteral("</b><br>");
    html += escaped(tip.Text) + QStringLiteral("</qt>");
    return html;
}

} // namespace CellToolTips
