#pragma once
// What the update check asks of the program around it: keep the time of the check and the welcome
// text, show an offered update in the download dialog, show the news page. The window implements
// it; tests record it.

#include "update/ProgramVersion.h"

#include <QDate>
#include <QString>
#include <QUrl>

struct FeedContent;

struct UpdateOffer {
    ProgramVersion Installed;
    QString OfferedVersion;
    QDate ReleaseDate; // invalid when the feed gave none
    QUrl DownloadUrl;  // already checked: https (http only on a loopback test host)
    QString Notes;

    // "<offered> (Released on <Weekday, Month dd, yyyy>)", in English as the dialog's other texts.
    QString AvailableText() const;
};

class UpdateCheckHost {
public:
    virtual ~UpdateCheckHost() = default;
    // A valid feed arrived in an update check: the time of the last check becomes now, and the
    // welcome text becomes the feed's (also when that is empty; the welcome file is written only
    // when it is not).
    virtual void FeedArrived(const FeedContent& feed) = 0;
    // Fill and show the download dialog.
    virtual void OfferUpdate(const UpdateOffer& offer) = 0;
    // The news page, in the program's own news pane; the address is already checked.
    virtual void ShowNewsPage(const QUrl& url) = 0;
    virtual bool IsBetaBuild() const = 0;
};
