#pragma once
// The narrow icon in front of each address of a /24 group in the browser: rows whose last octets
// follow each other are joined by a pipe (an elbow opening the run, straight pieces, an elbow
// closing it); a row without a direct neighbour gets a "lonely" icon whose shade tells how many free
// addresses surround it, or a blank one while the browser is not sorted by address. Pure rules: the
// grid binding writes the keys into the `NBIP` cells of the group's rows.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace AddressPipes {

// Keys of the 9 x 17-pixel image list the address cells draw from.
inline constexpr char16_t Blank17[] = u"Blank17";
inline constexpr char16_t PipeElbowTop[] = u"PipeElbowTop";
inline constexpr char16_t PipeElbowBot[] = u"PipeElbowBot";
inline constexpr char16_t PipeStraight[] = u"PipeStraight";

// The lonely icon for `gap` free addresses: 1-2 "7-LonelyIP", 3-10 "6-LonelyIP", 11-20 "5-LonelyIP",
// 21-30 "3-LonelyIP", over 30 "1-LonelyIP"; nullopt for 0 or less (the caller keeps its last one).
std::optional<QString> LonelyIPIcon(int gap);

// The icon key of every device row of one group. `addresses` are the rows' `NBIP` texts in display
// order (their last octets count; a text without one counts as 0, like the end of the group);
// `sortedByIP` tells whether the browser's first sort key is `NBIP`. The sort direction does not
// matter: a run opens with the first of its rows in display order, and gaps are measured the same
// both ways. A group of exactly one row gives an empty result: its icon stays as it was.
// Rows next to each other whose octets differ by 1 are joined whatever the sort; a gap of 0 or less
// (equal or unordered octets) repeats the lonely icon chosen last ("Blank17" before any).
std::vector<QString> IPPipes(const QStringList& addresses, bool sortedByIP);

} // namespace AddressPipes
