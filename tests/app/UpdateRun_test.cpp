// The whole program's update road over loopback, with its real window and message boxes: a start
// a day or more after the last check reads the feed from the update server, the download dialog
// shows the offered version and its notes, and "Download & Install" fetches the package and its
// signature. A package the maker signed is offered for installing and handed to the installer,
// and the program closes; one signed by any other key is refused, saying why, and nothing starts.
//
// With QV_UPDATE_SHOTS naming a folder and a real display (QT_QPA_PLATFORM=xcb), each window the
// user would see is kept there as a picture, for a person to look at.

#include "app/Form1.h"
#include "app/Program.h"
#include "core/ConfigFile.h"
#include "core/OleDate.h"
#include "platform/kernelobj/modMainAppMutex.h"
#include "platform/shell/QtShell.h"
#include "update/ProgramVersion.h"
#include "update/WebUpdateDL.h"

#include "support/AssetDatabaseFiles.h"
#include "support/ProgramHome.h"
#include "support/SavedVariables.h"
#include "support/EventLoopWait.h"
#include "support/FeedFixture.h"
#include "support/LoopbackUpdateServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <unistd.h>

namespace {

const QString Notes = QStringLiteral("Faster sweeps.\r\nThe asset list keeps its order.");

// The installer, recorded instead of started.
class RecordingLauncher final : public InstallerLauncher {
public:
    bool Launch(const QString& packagePath, QString*) override
    {
        Package = TestPki::ReadAll(packagePath);
        ++Launches;
        return true;
    }
    QByteArray Package;
    int Launches = 0;
};

// Answers the program's real message boxes as a person would: reads each one, then clicks the
// scripted button (the box's own default once the script is used up).
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<void(const QString&)> picture) : Picture(std::move(picture))
    {
        Timer.setInterval(50);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Look(); });
        Timer.start();
    }

    std::deque<QMessageBox::StandardButton> Answers;
    QStringList Seen;

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != Showing) {
            Showing = box;
            SinceShown.start();
        }
        // On a real display the box is drawn before it is answered, so its picture shows it.
        if (SinceShown.elapsed() < 400)
            return;
        Seen << box->text();
        Picture(QStringLiteral("box%1").arg(Seen.size()));
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
        QAbstractButton* button = answer != QMessageBox::NoButton ? box->button(answer) : box->defaultButton();
        Showing = nullptr;
        if (button)
            button->click();
        else
            box->reject();
    }

    std::function<void(const QString&)> Picture;
    QTimer Timer;
    QPointer<QMessageBox> Showing;
    QElapsedTimer SinceShown;
};

class UpdateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Pki.Ok);
        ASSERT_TRUE(Home.isValid());
        // The feed's addresses and rules are the program's own, whatever the user's shell names.
        UserVariables.ClearAll();
        qputenv("QUARVELIN_HOME", Home.path().toUtf8());
        for (const char* list : {"IL16.il", "IL32.il"})
            QFile::copy(QStringLiteral(QUARVELIN_ICON_LISTS_DIR "/") + QLatin1String(list), Home.filePath(QLatin1String(list)));
        ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(Home.filePath(Program::AssetDatabaseFile)));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Home.filePath(QStringLiteral("config")));
        modMainAppMutex::SetObjectNamePrefix(QStringLiteral("QvUpdateRun%1").arg(getpid()));
        Shell::Install(&Shell);
        ASSERT_NE(Server.Port, 0);
    }
    void TearDown() override
    {
        Shell::Install(nullptr);
        ProgramHome::RemoveNamedObjects();
    }

    // The feed at both of its addresses offers the next version, its package signed by `signer`.
    void Serve(const QString& signer)
    {
        const ProgramVersion installed = ProgramVersion::Installed();
        Offered = ProgramVersion{installed.Major, installed.Minor, installed.Revision + 1}.ToText();
        const QString name = QStringLiteral("quarvelin_%1_amd64.deb").arg(Offered);
        const QString link = QStringLiteral("https://127.0.0.1:%1/plain/%2").arg(Server.Port).arg(name);
        const QByteArray feed = FeedFixture::Encode(FeedFixture::FeedText(Offered, link, Notes));
        TestPki::WriteAll(Served.filePath(QStringLiteral("quarvelinupdate.php")), feed + "-data-trailer");
        TestPki::WriteAll(Served.filePath(QStringLiteral("quarvelinupdate.dat")), feed);
        TestPki::WriteAll(Served.filePath(name), Package);
        TestPki::WriteAll(Served.filePath(name + QStringLiteral(".sig")), Pki.SignatureFile(Package, signer));
    }
    // The settings file of a program whose last check that gave a feed was `hoursAgo` hours ago.
    void LastCheckedHoursAgo(int hoursAgo)
    {
        const OleDate when = *OleDate::FromDateTime(QDateTime::currentDateTime().addSecs(-3600LL * hoursAgo));
        TestPki::WriteAll(Home.filePath(QStringLiteral("Quarvelin.cfg")),
                          "QuarvelinConfig\r\nLastUpdateCheck " + when.ToIsoText().toUtf8() + "\r\n");
    }

    // The program as installed, but asking the loopback server (its name checked against the
    // test's own authority) and trusting the test's maker key for packages.
    void Start()
    {
        P = std::make_unique<Program>();
        P->ScanEngineCalls().EndProcess = [this] { ++Ended; };
        P->MakeUpdateNetwork = [this] {
            ProgramUpdates::Network network;
            network.Endpoints.WebHost = QStringLiteral("127.0.0.1");
            network.Endpoints.Port = Server.Port;
            network.Endpoints.CertificateAuthorityFile = Pki.Certificate();
            // Should a fallback ever look the domain up, it asks loopback, where nothing answers.
            network.Endpoints.SystemResolvers = QStringLiteral("127.0.0.1");
            network.Endpoints.PublicResolvers.clear();
            auto launcher = std::make_unique<RecordingLauncher>();
            Launcher = launcher.get();
            network.Launcher = std::move(launcher);
            network.Download.PublicKeyPem = Pki.PublicKey();
            network.Download.TemporaryRoot = Temporary.path();
            network.Download.TimeoutMs = 5000;
            return network;
        };
        Shell.SetMainWindow(&P->Window());
        P->Form_Load({});
        // What start-up itself had to say (a computer with loopback alone has no network to offer).
        Boxes.Seen.clear();
        Picture(QStringLiteral("started"));
    }
    WebUpdateDL* Dialog() const
    {
        return P && P->Updates() ? qobject_cast<WebUpdateDL*>(P->Updates()->OpenDialog()) : nullptr;
    }

    void Picture(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("QV_UPDATE_SHOTS");
        if (folder.isEmpty() || QGuiApplication::platformName() == u"offscreen")
            return;
        QCoreApplication::processEvents();
        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(test + u'-' + name + QStringLiteral(".png")));
    }

    TestPki Pki;
    QTemporaryDir Served;
    SavedVariables UserVariables{"QUARVELIN_HOME", "QUARVELIN_UPDATE_HOST", "QUARVELIN_UPDATE_DOMAIN",
                                 "QUARVELIN_UPDATE_PORT", "QUARVELIN_UPDATE_RESOLVERS", "QUARVELIN_UPDATE_CA_FILE",
                                 "QUARVELIN_UPDATE_PUBLIC_RESOLVERS", "QUARVELIN_UPDATE_PLAIN_HTTP_LOOPBACK"};
    QTemporaryDir Home;
    QTemporaryDir Temporary;
    LoopbackServer Server{{QStringLiteral("http"), Served.path(), Pki.Certificate(), Pki.CertificateKey()}};
    QByteArray Package = QByteArray("!<arch>\n") + QByteArray(150000, 'q');
    QString Offered;
    QtShell Shell;
    BoxAnswerer Boxes{[this](const QString& name) { Picture(name); }};
    std::unique_ptr<Program> P;
    RecordingLauncher* Launcher = nullptr;
    int Ended = 0;
};

TEST_F(UpdateRun, AStartADayAfterTheLastCheckOffersTheNewVersionWithItsNotes)
{
    Serve(QStringLiteral("maker"));
    struct Case {
        int HoursAgo;
        bool Checks;
    };
    for (const Case c : {Case{1, false}, Case{25, true}}) {
        SCOPED_TRACE(c.HoursAgo);
        LastCheckedHoursAgo(c.HoursAgo);
        Start();
        const bool offered = RunEventsUntil([&] { return Dialog() != nullptr; }, c.Checks ? 20000 : 1500);
        ASSERT_EQ(offered, c.Checks);
        if (c.Checks) {
            RunEventsUntil([] { return false; }, 300);
            Picture(QStringLiteral("offer"));
            EXPECT_EQ(Dialog()->UpdateTB->toPlainText(), QString(Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            EXPECT_TRUE(Dialog()->VersionAvailable->text().startsWith(Offered + QStringLiteral(" (Released on ")))
                << Dialog()->VersionAvailable->text().toStdString();
            EXPECT_EQ(Dialog()->VersionInstalled->text(), ProgramVersion::Installed().ToText());
            // The feed's welcome text is kept for the next start.
            EXPECT_TRUE(QFile::exists(Home.filePath(QStringLiteral("Welcome.dat"))));
        }
        EXPECT_TRUE(Boxes.Seen.isEmpty()) << Boxes.Seen.join(u'|').toStdString();
        P.reset();
    }
}

TEST_F(UpdateRun, APackageTheMakerSignedIsInstalledAndTheProgramCloses)
{
    Serve(QStringLiteral("maker"));
    LastCheckedHoursAgo(48);
    Start();
    ASSERT_TRUE(RunEventsUntil([&] { return Dialog() != nullptr; }, 20000));
    Boxes.Answers = {QMessageBox::Yes};
    Dialog()->OkBtn->click();
    ASSERT_TRUE(RunEventsUntil([&] { return Ended > 0; }, 30000)) << Boxes.Seen.join(u'|').toStdString();
    ASSERT_EQ(Boxes.Seen.size(), 1);
    EXPECT_TRUE(Boxes.Seen[0].startsWith(QStringLiteral("Download finished and verified to have the maker's digital signature.")))
        << Boxes.Seen[0].toStdString();
    ASSERT_EQ(Launcher->Launches, 1);
    EXPECT_EQ(Launcher->Package, Package);
}

TEST_F(UpdateRun, APackageSignedByAnotherKeyIsRefusedAndNothingStarts)
{
    Serve(QStringLiteral("stranger"));
    LastCheckedHoursAgo(48);
    Start();
    ASSERT_TRUE(RunEventsUntil([&] { return Dialog() != nullptr; }, 20000));
    QPointer<WebUpdateDL> dialog = Dialog();
    dialog->OkBtn->click();
    ASSERT_TRUE(RunEventsUntil([&] { return dialog.isNull() || !dialog->isVisible(); }, 30000)) << Boxes.Seen.join(u'|').toStdString();
    // One message saying why, and neither a retry nor the browser offered for the same package.
    ASSERT_EQ(Boxes.Seen.size(), 1) << Boxes.Seen.join(u'|').toStdString();
    EXPECT_TRUE(Boxes.Seen[0].startsWith(QStringLiteral("The update was refused"))) << Boxes.Seen[0].toStdString();
    EXPECT_TRUE(Boxes.Seen[0].contains(QStringLiteral("The signature is not the maker's."))) << Boxes.Seen[0].toStdString();
    EXPECT_EQ(Launcher->Launches, 0);
    EXPECT_EQ(Ended, 0);
    // Nothing of the refused package is left behind.
    EXPECT_TRUE(QDir(Temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

} // namespace
