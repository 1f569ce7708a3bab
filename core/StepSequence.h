#pragma once
// A sequence of named steps, run in order, such as the program's start-up and shutdown. One step
// failing never stops the rest: a step that reports a failure or throws is written to the activity
// log (and "ErrorLog.txt") and the next step runs. Only a step that ends the program stops the
// sequence.

#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class ActivityLogger;

struct StepStatus {
    enum class Kind { Done, Failed, EndProgram };
    Kind Outcome = Kind::Done;
    QString Reason; // why a step failed, for the log

    static StepStatus Done() { return {}; }
    static StepStatus Failed(QString reason) { return {Kind::Failed, std::move(reason)}; }
    // The program ends here: the rest of the sequence does not run.
    static StepStatus EndProgram() { return {Kind::EndProgram, {}}; }
};

class StepSequence {
public:
    // `title` names the sequence in log lines ("Start-up", "Shutdown").
    explicit StepSequence(QString title) : Title(std::move(title)) {}

    // Adds a step at the end. A step returning nothing is done unless it throws.
    template <class Fn>
    StepSequence& Add(const QString& name, Fn&& run)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>)
            Steps.push_back({name, [fn = std::forward<Fn>(run)]() mutable {
                                 fn();
                                 return StepStatus::Done();
                             }});
        else
            Steps.push_back({name, std::function<StepStatus()>(std::forward<Fn>(run))});
        return *this;
    }

    QStringList Names() const;

    // Runs the steps in order, appending each name to `ran` as it starts. Returns the name of the
    // step that ended the program, or an empty text when the sequence ran to its end.
    QString Run(ActivityLogger* log, QStringList& ran) const;

private:
    struct Step {
        QString Name;
        std::function<StepStatus()> Run;
    };
    QString Title;
    std::vector<Step> Steps;
};
