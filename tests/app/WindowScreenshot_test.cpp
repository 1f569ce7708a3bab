/*
 * Checks that a shown 320 by 200 window is copied to the scripted shell's clipboard as an image at
 * least that large, and that a null window is refused.
 */
#include "app/WindowScreenshot.h"
#include "support/ScriptedShell.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(WindowScreenshot, PutsTheWindowOnTheClipboard)
{
    ScriptedShell shell;
    QLabel window(u"Quarvelin"_qs);
    window.resize(320, 200);
    window.show();
    EXPECT_TRUE(WindowScreenshot::CopyWindowToClipboard(&window, -1));
    EXPECT_GE(shell.ClipboardImage.width(), 320);
    EXPECT_GE(shell.ClipboardImage.height(), 200);
    EXPECT_FALSE(WindowScreenshot::CopyWindowToClipboard(nullptr, 1));
}
