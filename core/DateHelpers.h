#pragma once
// Compact date texts ("20261214", "261214") and back. Months and days beyond their range carry
// into the next month or year (month 13 is January of the next year). Failures give the zero date
// or the empty text.

#include "core/OleDate.h"

#include <QString>

namespace DateHelpers {

// Year from characters 1-4, month from 5-6, day from the last two characters, each a whole number.
OleDate DateFromYYYYMMDD(const QString& text);

// Two digits each for the year within its century, the month and the day; empty for a date
// outside the years 100 to 9999.
QString DateToYYMMDD(OleDate date);

// Year 2000 plus the number in characters 1-2, month from 3-4, day from 5-6, each cut to its
// integer part. The zero date for a text shorter than 6 characters.
OleDate DateFromYYMMDD(const QString& text);

} // namespace DateHelpers
