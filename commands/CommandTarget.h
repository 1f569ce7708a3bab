#pragma once
// Something that holds buttons or menu items by key: a toolbar or a menu. CommandState reaches the
// built bars through it, so the state logic needs no widget.

#include <QString>
#include <optional>

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    virtual bool HasKey(const QString& key) const = 0;
    virtual void SetEnabled(const QString& key, bool enabled) = 0;
    // nullopt when the key is not here or is not a check button.
    virtual std::optional<bool> Checked(const QString& key) const = 0;
    virtual void SetChecked(const QString& key, bool checked) = 0;
};
