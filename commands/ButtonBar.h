#pragma once
// A toolbar as its click handlers see it: the key at a position, the states by key, and pressing
// a button in code. KeyedToolbar is the one the window shows; the handlers need no widget.

#include "commands/CommandTarget.h"

class ButtonBar : public CommandTarget {
public:
    // The key of the button at a 0-based position; "" for a separator or no such position.
    virtual QString KeyAt(int index) const = 0;
    // Raises the click of the button, as a user's click does, before returning; its pressed state
    // stays as it is.
    virtual void Press(const QString& key) = 0;
    virtual void SetCaption(const QString& key, const QString& caption) = 0;
    virtual void SetToolTip(const QString& key, const QString& tooltip) = 0;
};
