/*
 * Connects the update check to the rest of the program. The constructor supplies the real fetcher
 * and resolver when none were given, then builds an UpdateCheck that calls back into this object
 * as its host. Start-up and the commands start checks through CheckAtStartup and CheckWebUpdate,
 * and the check answers through FeedArrived, OfferUpdate and ShowNewsPage. Dialog is a guarded
 * pointer to the download dialog: while it is open, no new check starts and no second offer opens,
 * and it is deleted together with this object.
 */
#include "app/ProgramUpdates.h"

#include "app/BrowserPane.h"
#include "app/Form1.h"

#include "core/ConfigFile.h"
#include "core/Shell.h"
#include "update/FeedDecoder.h"
#include "update/UpdateCheck.h"
#include "update/WebUpdateDL.h"

#include <QWidget>
#include <cstdlib>

ProgramUpdates::ProgramUpdates(Links links, Network network) : Link(std::move(links)), Net(std::move(network))
{
    if (!Net.Fetcher)
        Net.Fetcher = MakeNetworkFeedFetcher(Net.Endpoints);
    if (!Net.Resolver)
        Net.Resolver = MakeNetworkFeedResolver();
    // Made last, because the check keeps references to the fetcher and resolver owned by Net and
    // to this object as its host.
    Checker = std::make_unique<UpdateCheck>(Net.Endpoints, *Net.Fetcher, *Net.Resolver, *this);
}

ProgramUpdates::ProgramUpdates(ConfigValues& settings, Form1& window, std::function<void()> shutdown,
                               Network network)
    : ProgramUpdates(Links{settings, &window,
                           [&window](const QUrl& url) {
                               window.WebBrowser1().NavigateBrowserPane(url.toString(), true, NewsFailedNote);
                           },
                           std::move(shutdown)},
                     std::move(network))
{
}

ProgramUpdates::~ProgramUpdates()
{
    // The check holds the fetcher and the resolver: it goes first, and neither answers it later.
    Net.Fetcher->Cancel();
    Net.Resolver->Cancel();
    Checker.reset();
    // Dialog is a QPointer, so a dialog that is already destroyed reads as null here and the
    // delete does nothing.
    delete Dialog.data();
}

bool ProgramUpdates::StartupCheckDue(OleDate lastCheck, OleDate now)
{
    // The absolute value makes a clock set back count as well: a difference of -30 or +30 hour
    // boundaries is due, while -5 is not.
    return std::llabs(OleDate::HourBoundariesBetween(lastCheck, now)) >= StartupCheckHours;
}

bool ProgramUpdates::CheckAtStartup()
{
    if (!StartupCheckDue(Link.Settings.LastUpdateCheck, Link.Now()))
        return false;
    return Checker->CheckWebUpdate(UpdateMode::Update, false);
}

QWidget* ProgramUpdates::OpenDialog() const
{
    return Dialog.data();
}

bool ProgramUpdates::CheckWebUpdate(const QString& mode)
{
    // A running check or an open download dialog refuses a second check, but this still returns
    // true because the user has been told.
    if (Checker->IsRunning() || Dialog) {
        Shell::Current().ShowMessage(QStringLiteral("An update check is already running. Please wait for it to end."),
                                     MessageIcon::Information, MessageButtons::Ok);
        return true;
    }
    const bool news = mode == u"News";
    // Only the exact text "News" runs a news check; any other mode runs an update check.
    return Checker->CheckWebUpdate(news ? UpdateMode::News : UpdateMode::Update, !news);
}

OleDate ProgramUpdates::LastUpdateCheck() const
{
    return Link.Settings.LastUpdateCheck;
}

void ProgramUpdates::FeedArrived(const FeedContent& feed)
{
    // The time is stored when a feed arrives, not when a check starts, so a check that never gets
    // a feed leaves the next start-up's check due.
    Link.Settings.LastUpdateCheck = Link.Now();
    Link.Settings.WelcomeText = ConfigFile::BoundedWelcomeText(feed.WelcomeText);
    // An empty welcome text leaves the file as it was; the close settles it again.
    if (!feed.WelcomeText.isEmpty())
        ConfigFile::SaveWelcomeText(feed.WelcomeText);
}

void ProgramUpdates::OfferUpdate(const UpdateOffer& offer)
{
    // An offer that arrives while a dialog is already open is dropped.
    if (Dialog)
        return;
    DownloadSettings settings = Net.Download;
    // The trust settings always come from the endpoints, replacing whatever Net.Download held for
    // them.
    settings.CertificateAuthorityFile = Net.Endpoints.CertificateAuthorityFile;
    settings.PlainHttpOnLoopback = Net.Endpoints.PlainHttpOnLoopback;
    auto* dialog = new WebUpdateDL(offer, settings, *Net.Launcher, Link.Shutdown, Link.MainWindow);
    // The main window takes no input while the dialog is open; closing it gives the input back.
    dialog->setWindowModality(Qt::WindowModal);
    Dialog = dialog;
    dialog->show();
}

void ProgramUpdates::ShowNewsPage(const QUrl& url)
{
    // The Links constructor allows no news handler; in that case the page is simply not shown.
    if (Link.ShowNews)
        Link.ShowNews(url);
}
