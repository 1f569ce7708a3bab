/*
 * Runs StepSequence with steps that succeed, return a StepStatus or throw, and checks what Run
 * reports to its ActivityLogger. A failed or throwing step becomes one log line naming the
 * sequence and the step, and the run goes on. Only StepStatus::EndProgram stops it, and Run then
 * returns that step's name, or an empty text when every step ran. The ran list collects each step
 * Run reached, in order.
 */
#include "core/StepSequence.h"

#include "core/ActivityLogger.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Keeps each logged line in order. Written stays true only if every call also asked for the line
// to go to the written log.
struct RecordingLog final : ActivityLogger {
    void AddListGridInfo(const QString& text, bool, bool writeLog) override
    {
        Lines << text;
        Written = Written && writeLog;
    }
    QStringList Lines;
    bool Written = true;
};

} // namespace

TEST(StepSequence, AFailingOrThrowingStepIsLoggedAndTheRestStillRuns)
{
    QStringList effects;
    StepSequence steps(u"Start-up"_qs);
    steps.Add(u"First"_qs, [&] { effects << u"first"_qs; })
        .Add(u"Refused"_qs, [] { return StepStatus::Failed(u"no database"_qs); })
        .Add(u"Throws"_qs, []() { throw std::runtime_error("bad value"); })
        .Add(u"ThrowsAnything"_qs, []() { throw 42; })
        .Add(u"Last"_qs, [&] { effects << u"last"_qs; });
    RecordingLog log;
    QStringList ran;
    // No step here ends the program, so every name reaches ran even though three steps failed.
    // Something other than a std::exception is logged as "unknown error".
    EXPECT_EQ(steps.Run(&log, ran), QString());
    EXPECT_EQ(effects, (QStringList{u"first"_qs, u"last"_qs}));
    EXPECT_EQ(ran, steps.Names());
    EXPECT_EQ(log.Lines, (QStringList{u"Start-up step Refused failed: no database"_qs,
                                      u"Start-up step Throws failed: bad value"_qs,
                                      u"Start-up step ThrowsAnything failed: unknown error"_qs}));
    EXPECT_TRUE(log.Written); // to "ErrorLog.txt" as well
}

TEST(StepSequence, AStepThatEndsTheProgramStopsTheSequence)
{
    int after = 0;
    StepSequence steps(u"Start-up"_qs);
    steps.Add(u"A"_qs, [] {})
        .Add(u"End"_qs, [] { return StepStatus::EndProgram(); })
        .Add(u"B"_qs, [&] { ++after; });
    QStringList ran;
    // A null logger is accepted. The step that ends the program is counted as run, and the step
    // after it never starts.
    EXPECT_EQ(steps.Run(nullptr, ran), u"End");
    EXPECT_EQ(ran, (QStringList{u"A"_qs, u"End"_qs}));
    EXPECT_EQ(after, 0);
}

TEST(StepSequence, ALogThatFailsDoesNotEndTheSequence)
{
    struct BrokenLog final : ActivityLogger {
        // The logger itself throws, and Run must swallow that too, so the step after the failed
        // one still runs.
        void AddListGridInfo(const QString&, bool, bool) override { throw std::runtime_error("disk full"); }
    } log;
    int after = 0;
    StepSequence steps(u"Shutdown"_qs);
    steps.Add(u"Fails"_qs, [] { return StepStatus::Failed(u"x"_qs); }).Add(u"Next"_qs, [&] { ++after; });
    QStringList ran;
    EXPECT_EQ(steps.Run(&log, ran), QString());
    EXPECT_EQ(after, 1);
}
