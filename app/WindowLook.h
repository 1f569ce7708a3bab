/*
 * Names and colours shared by the main window's code; because they are inline, each constant is
 * one object for every file that includes the header.
 */
#pragma once
// The main window's pane names and house colours.

#include <QColor>
#include <QString>

// The panes' object names.
namespace PaneName {
// Go by the string, not the constant's name: Log is "ListGridPB" and AssetList is "DBListPB".
inline const QString Sources = QStringLiteral("SourcesPanePB");
inline const QString NetBrowser = QStringLiteral("NetBrowserPanePB");
inline const QString Detail = QStringLiteral("DetailPB");
inline const QString Log = QStringLiteral("ListGridPB");
inline const QString WebPage = QStringLiteral("IEBrowserPanePB");
inline const QString AssetList = QStringLiteral("DBListPB");
inline const QString Welcome = QStringLiteral("WizardPB");
inline const QString Schema = QStringLiteral("SchemaGridPB");
inline const QString LeftPlaceholder = QStringLiteral("LeftPaneTesterPB");
inline const QString CenterPlaceholder = QStringLiteral("CenterPaneTesterPB");
inline const QString RightPlaceholder = QStringLiteral("RightPaneTesterPB");
} // namespace PaneName

// The window's house colours.
namespace HouseColour {
// RGB components from 0 to 255, fully opaque; DarkBarText (154, 174, 202) is far lighter than
// DarkBar (38, 48, 62), so text stands out against it.
inline const QColor DarkBar(38, 48, 62);
inline const QColor DarkBarText(154, 174, 202);
inline const QColor WindowBack(220, 220, 220);
inline const QColor GridPaneBack(241, 241, 241);
inline const QColor Placeholder(200, 205, 215);
inline const QColor SizerBar(120, 130, 145);
inline const QColor WelcomeBack(245, 245, 245);
inline const QColor CaptionFocused(90, 140, 110);
inline const QColor CaptionUnfocused(130, 130, 130);
} // namespace HouseColour
