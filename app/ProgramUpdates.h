#pragma once
// The web update inside the program: the check at start-up (at most once a day) and on demand, the
// news page in the news pane, the download dialog for an offered version, and the hand-over to the
// package installer followed by the program's ordered shutdown. The commands reach it as their
// UpdateService; the update check reaches the program through it as its UpdateCheckHost.

#include "commands/CommandServices.h"
#include "update/FeedServices.h"
#include "update/InstallerDownload.h"
#include "update/InstallerLauncher.h"
#include "update/UpdateCheckHost.h"
#include "update/UpdateEndpoints.h"

#include <QPointer>
#include <functional>
#include <memory>

struct ConfigValues;
class Form1;
class UpdateCheck;
class QWidget;

class ProgramUpdates final : public UpdateService, public UpdateCheckHost {
public:
    // Hours between two checks at start-up.
    static constexpr long long StartupCheckHours = 24;
    // Heads the message when the news page cannot be visited.
    static inline const QString NewsFailedNote = QStringLiteral(
        "Error accessing News and Known Issues info\r\n\r\nPlease check your anti-virus or firewall or try again later.");

    struct Links {
        ConfigValues& Settings;
        QWidget* MainWindow = nullptr;
        std::function<void(const QUrl&)> ShowNews;
        // The ordered shutdown, run once the installer has started.
        std::function<void()> Shutdown;
        std::function<OleDate()> Now = [] { return OleDate::Now(); };
    };
    struct Network {
        UpdateEndpoints Endpoints = UpdateEndpoints::FromEnvironment();
        std::unique_ptr<FeedFetcher> Fetcher;   // the real one when null
        std::unique_ptr<FeedResolver> Resolver; // the real one when null
        std::unique_ptr<InstallerLauncher> Launcher = std::make_unique<SystemPackageInstaller>();
        // The package download: the maker's pinned key and the system's temporary folder. Only
        // code that builds the program (a test) can give another key; the trust settings come
        // from Endpoints.
        DownloadSettings Download;
    };

    ProgramUpdates(Links links, Network network);
    // The update check of the main window: its news pane shows the news page.
    ProgramUpdates(ConfigValues& settings, Form1& window, std::function<void()> shutdown, Network network);
    ~ProgramUpdates() override;

    // Whether start-up checks: the last check and now, each cut to its whole hour, lie a day or
    // more apart in either direction (a clock set back counts too; never checked always does).
    static bool StartupCheckDue(OleDate lastCheck, OleDate now);
    // The start-up check, when it is due; true when one started. It says nothing when it finds
    // nothing new.
    bool CheckAtStartup();
    UpdateCheck& Check() { return *Checker; }
    QWidget* OpenDialog() const;

    // UpdateService. A check runs on, reporting its own outcome ("No new update found." included),
    // so this is true whenever a check started or one is running already.
    bool CheckWebUpdate(const QString& mode) override;
    OleDate LastUpdateCheck() const override;

    // UpdateCheckHost
    void FeedArrived(const FeedContent& feed) override;
    void OfferUpdate(const UpdateOffer& offer) override;
    void ShowNewsPage(const QUrl& url) override;
    bool IsBetaBuild() const override { return false; }

private:
    Links Link;
    Network Net;
    std::unique_ptr<UpdateCheck> Checker;
    QPointer<QWidget> Dialog;
};
