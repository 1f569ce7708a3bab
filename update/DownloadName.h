#pragma once
// The name a downloaded package is stored under. It comes from a link the feed chose, so it is cut
// down to characters that are safe in a file name and only ever joined to the download's private
// folder: no folder part, no leading dot, no escape of any kind survives.

#include <QString>
#include <QUrl>

namespace DownloadName {

// The longest base name kept.
inline constexpr qsizetype MaxBaseNameLength = 100;
// The base name used when a link names nothing usable.
inline constexpr char FallbackBaseName[] = "update";
// The package suffix a link's file name may carry; it is dropped from the base name.
inline constexpr char PackageSuffix[] = ".deb";

// The base name of the file a link names: the last segment of its path (one trailing "/"
// ignored; the query and fragment are not part of it), percent-decoded once, without a final
// ".deb", reduced to A-Z, a-z, 0-9, ".", "_" and "-", without leading dots, at most
// MaxBaseNameLength characters; FallbackBaseName when nothing is left.
QString FileNameFromUrl(const QUrl& url);

// folder + "/" + baseName + suffix; baseName is reduced by the rules above first, so the result
// always lies directly inside folder.
QString PathInFolder(const QString& folder, const QString& baseName, const QString& suffix);

} // namespace DownloadName
