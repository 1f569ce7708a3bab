#pragma once
// Records each emission of a signal with its arguments, for tests that check what a model told
// its views.

#include <QObject>

#include <tuple>
#include <type_traits>
#include <vector>

template <class Obj, class... Args>
class SignalLog {
public:
    SignalLog(Obj* sender, void (Obj::*signal)(Args...))
    {
        QObject::connect(sender, signal, [this](Args... args) { Calls.emplace_back(args...); });
    }
    int count() const { return static_cast<int>(Calls.size()); }
    std::vector<std::tuple<std::decay_t<Args>...>> Calls;
};
