/*
 * Asks the user for an address and hands it to the scan control. AddIPRange turns the answer into
 * a /24 scan source named after its prefix, and selects the group instead when the browser already
 * has it. AddOneIP adds a single host. Both offer a clipboard address as the default and accept
 * only plain dotted quads. Both refuse public addresses outside developer mode, except that the
 * range prompt checks this only in its detail-bar variant.
 */
#include "commands/AddressPrompts.h"

#include "commands/CommandServices.h"
#include "core/IP_Addresses.h"
#include "core/IP_Range.h"
#include "core/Shell.h"

namespace AddressPrompts {

namespace {

// A valid address written as a plain dotted quad: the parser's short forms ("10.1.2") would make
// a group of a network the user did not name.
bool IsPlainAddress(const QString& text)
{
    return IP_Addresses::ParseDottedQuad(text) && IP_Addresses::IsValidIP(text);
}

QString ClipboardAddress(bool wholeTextWhenNone)
{
    const QString clip = Shell::Current().ClipboardText();
    // With no address found in the clipboard, the single-IP prompt tries the whole text. Either
    // way the trimmed result must be a plain address, or the box starts empty.
    QString found = IP_Addresses::FindIPInText(clip);
    if (found.isEmpty() && wholeTextWhenNone)
        found = clip;
    found = found.trimmed();
    return IsPlainAddress(found) ? found : QString();
}

void Warn(const QString& text)
{
    Shell::Current().ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok);
}

} // namespace

void AddIPRange(RangeVariant variant, ScanControl& scans, WindowControl& window)
{
    const bool detail = variant == RangeVariant::DetailBar;
    InputBoxRequest box;
    box.Default = ClipboardAddress(false);
    if (detail) {
        box.Title = QStringLiteral("Add /24 subnet (255 IP range)");
        box.Prompt = QStringLiteral("Enter a full IP address (ie, 10.10.5.1)\r\n\r\n"
                                    "The range will be added as a /24 subnet (255 IP range, ie 10.10.5.x)\r\n\r\n"
                                    "IP Ranges are not yet saved.  This is just to allow testing of other ranges not "
                                    "auto-detected.");
    } else {
        box.Prompt = QStringLiteral("Enter any full IP address (ie, 10.10.5.1)\r\n\r\n"
                                    "The range will be added as a /24 subnet (254 IP range, ie 10.10.5.x)");
    }
    const QString answer = Shell::Current().ShowInputBox(box).value_or(QString());
    // An empty answer, cancelled included, returns silently; any other invalid text gets a
    // warning.
    if (!IsPlainAddress(answer)) {
        if (!answer.isEmpty())
            Warn(InvalidRange);
        return;
    }
    // Only the detail-bar variant requires a private address; the other variant takes any valid
    // one.
    if (detail && !window.DeveloperMode() && !IP_Range::IsPrivateIP(answer)) {
        Warn(InternetRefusal);
        return;
    }
    // The prefix is the group row's key, with its trailing dot, which the warning shows followed
    // by "x".
    const QString prefix = IP_Addresses::IPPrefixOf(answer);
    if (window.HasBrowserRow(prefix)) {
        Warn(QStringLiteral("The /24 subnet ") + prefix
             + (detail ? QStringLiteral("x already exists.  It will be selected for you after clicking OK.")
                       : QStringLiteral("x already exists.  It will be selected after clicking OK.")));
        window.SelectBrowserRow(prefix);
        return;
    }
    // The scan source is named by the network's host 1, the prefix plus "1".
    scans.AddScanSource(prefix + u'1', UserAddedRange);
}

void AddOneIP(ScanControl& scans, WindowControl& window)
{
    InputBoxRequest box;
    box.Title = QStringLiteral("Add Single IP");
    box.Prompt = QStringLiteral("Enter a single IP address to scan.");
    box.Default = ClipboardAddress(true);
    const QString answer = Shell::Current().ShowInputBox(box).value_or(QString());
    // An empty answer, cancelled included, ends without any message.
    if (answer.isEmpty())
        return;
    if (!IsPlainAddress(answer)) {
        Shell::Current().ShowMessage(answer + QStringLiteral(" doesn't seem to be an IP."), MessageIcon::None,
                                     MessageButtons::Ok);
        return;
    }
    if (!window.DeveloperMode() && !IP_Range::IsPrivateIP(answer)) {
        Warn(InternetRefusal);
        return;
    }
    scans.AddSingleIP(answer);
}

} // namespace AddressPrompts
