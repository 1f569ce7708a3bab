#pragma once
// Environment variables a test changes, put back as they were (set or not) when this goes. A test
// that depends on a variable the user may have set (the program's own, a locale) clears or sets it
// itself through one of these.

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <vector>

class SavedVariables {
public:
    explicit SavedVariables(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    ~SavedVariables()
    {
        for (const Variable& v : Saved) {
            if (v.Set)
                qputenv(v.Name, v.Value);
            else
                qunsetenv(v.Name);
        }
    }
    SavedVariables(const SavedVariables&) = delete;
    SavedVariables& operator=(const SavedVariables&) = delete;

    // Unsets every variable this keeps.
    void ClearAll() const
    {
        for (const Variable& v : Saved)
            qunsetenv(v.Name);
    }

private:
    struct Variable {
        const char* Name;
        bool Set;
        QByteArray Value;
    };
    std::vector<Variable> Saved;
};
