// Fuzz target: reading an address list the user chose, which may be any file at all. Whatever it
// holds, the list's lines hold no line end, every address taken is a private dotted quad that is
// one whole line but for the blanks around it, and the counts never exceed the lines.

#include "FuzzInput.h"

#include "commands/ImportIPList.h"
#include "core/IP_Addresses.h"
#include "core/IP_Range.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(const QString& text)
{
    const QStringList lines = ImportIPList::SplitLines(text);
    for (const QString& line : lines)
        FuzzInput::Require(!line.contains(u'\r') && !line.contains(u'\n'), "no line end inside a line");
    // One line per line end (CR LF counts once), and one more for text after the last: a last line
    // end adds no empty line, while a blank line before it stays a line.
    qsizetype ends = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++ends;
    }
    const bool textAfterLastEnd = !text.isEmpty() && text.back() != u'\n' && text.back() != u'\r';
    FuzzInput::Require(lines.size() == ends + (textAfterLastEnd ? 1 : 0), "one line per line end");

    const ImportIPList::ListLines list = ImportIPList::ReadList(text);
    FuzzInput::Require(list.NotPrivate >= 0, "a count");
    FuzzInput::Require(list.Addresses.size() + list.NotPrivate <= lines.size(), "no line counted twice");
    QStringList trimmed;
    for (const QString& line : lines)
        trimmed << line.trimmed();
    for (const QString& address : list.Addresses) {
        FuzzInput::Require(trimmed.contains(address), "an address is a whole line, blanks around it aside");
        FuzzInput::Require(IP_Addresses::ParseDottedQuad(address).has_value(), "a dotted quad");
        FuzzInput::Require(IP_Range::IsPrivateIP(address), "a private address");
        FuzzInput::Require(!IP_Addresses::IPPrefixOf(address).isEmpty(), "it names a /24");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check(FuzzInput::AsLatin1(data, size));
    Check(FuzzInput::AsUtf8(data, size));
    return 0;
}
