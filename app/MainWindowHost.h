#pragma once
// What the main window asks of the program: its events, handed on as they come.

#include "app/PaneLayout.h"

// What the window asks of the program.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    // The user asked to close the window: false keeps it open.
    virtual bool CloseRequested() = 0;
    virtual bool FormLoading() const = 0;
    virtual void EscapePressed() = 0;
    // The window was minimised, restored or maximised.
    virtual void WindowStateChanged(WindowState state) = 0;
    // Opens the program's web site in the desktop browser (the blue logo was clicked).
    virtual void QuarvelinLogoBluePB_Click() = 0;
    virtual void CopyListGridBtn_Click() = 0;
    // A click on the window's own background, between the panes.
    virtual void BackgroundClicked() = 0;
};
