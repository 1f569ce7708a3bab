#pragma once
// The program's date-and-time value: days since 1899-12-30 00:00 with the time of day as the
// fraction, in local wall-clock time. The value 0 is the zero date, meaning "no date".

#include <QDateTime>
#include <QString>
#include <optional>

class OleDate {
public:
    constexpr OleDate() = default;
    constexpr explicit OleDate(double days) : Days(days) {}

    static constexpr OleDate Zero() { return OleDate(0.0); }
    static OleDate Now();

    // Builds a date from parts the way date arithmetic carries them: month 13 is January of the
    // next year, day 0 the last day of the month before, and so on. nullopt when the result lies
    // outside the years 100 to 9999.
    static std::optional<OleDate> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                            int second = 0);

    // Local wall-clock date and time; an invalid QDateTime gives nullopt.
    static std::optional<OleDate> FromDateTime(const QDateTime& local);
    QDateTime ToDateTime() const; // local time

    // ISO 8601 text "yyyy-MM-ddTHH:mm:ss" (the zero date included) and back.
    QString ToIsoText() const;
    static std::optional<OleDate> FromIsoText(const QString& text);

    // Text the way dates are shown: only the time for a date on day 0 ("00:00:00" for the zero
    // date), only the date when there is no time part, else both.
    QString ToText() const;

    constexpr double Value() const { return Days; }
    constexpr bool IsZero() const { return Days == 0.0; }
    bool IsValid() const; // within the years 100 to 9999

    int Year() const;
    int Month() const;
    int Day() const;

    // Number of hour boundaries crossed from `from` to `to` (negative when `to` is earlier):
    // 10:59 to 11:00 is 1, 10:00 to 10:59 is 0.
    static long long HourBoundariesBetween(OleDate from, OleDate to);

    OleDate AddSeconds(double seconds) const;

    friend constexpr bool operator==(OleDate a, OleDate b) { return a.Days == b.Days; }
    friend constexpr auto operator<=>(OleDate a, OleDate b) { return a.Days <=> b.Days; }

private:
    double Days = 0.0;
};
