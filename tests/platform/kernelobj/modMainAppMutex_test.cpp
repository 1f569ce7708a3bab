#include "platform/kernelobj/LockFile.h"
#include "platform/kernelobj/SingleInstance.h"
#include "platform/kernelobj/modMainAppMutex.h"

#include "support/FakeClock.h"
#include "support/HostileFiles.h"
#include "support/LockFolders.h"
#include "support/OtherAccount.h"
#include "support/SavedVariables.h"
#include "support/UserPowers.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <semaphore.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace modMainAppMutex;

namespace {

const QString MutexName = QString::fromLatin1(AppMutexName);
const QString GuardName = QString::fromLatin1(SingleInstance::DefaultName);

// What the tests share: a fixture that gives each test its own object names and its own runtime
// folder for lock files (and its own folders to fall back on without one), and a forked child
// process that takes a lock and keeps it until the test lets it end or kills it.
class KernelObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid());
        ASSERT_TRUE(Fallbacks.IsValid());
        qputenv("XDG_RUNTIME_DIR", Runtime.path().toUtf8());
        // The default prefix is the variable's when the user's environment names one: the tests
        // that put the default back expect the program's own.
        Prefix.ClearAll();
        LockFile::ChooseAgain();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        SetObjectNamePrefix(
            QStringLiteral("QvTest%1-%2").arg(getpid()).arg(QString::fromLatin1(info->name())));
    }
    void TearDown() override { SetObjectNamePrefix(QString()); }

    static QString LockPath(const QString& name)
    {
        return LockFile::PathOf(SystemObjectName(name));
    }
    // Whether some description, in this process or another, has the lock of `name`; looked at
    // through a description of its own, as another copy would.
    static bool Locked(const QString& name)
    {
        const int fd = open(LockPath(name).toLocal8Bit().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return !free;
    }

    SavedVariables Prefix{"QUARVELIN_KERNELOBJ_PREFIX"};
    LockFolders Fallbacks; // puts the runtime folder's variable back as well
    QTemporaryDir Runtime; // made with mode 0700, as a session's runtime folder is
};

// A forked copy of the test process that runs `work`, reports its result, then stays alive
// (with whatever `work` took) until End() or Kill(). Pipes, not sleeps, keep the two in step.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<bool()>& work)
    {
        if (pipe2(Report, O_CLOEXEC) != 0 || pipe2(Hold, O_CLOEXEC) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            close(Report[0]);
            close(Hold[1]);
            const char result = work() ? 1 : 0;
            if (write(Report[1], &result, 1) != 1)
                _exit(2);
            char ignored = 0;
            while (read(Hold[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            _exit(0); // no clean-up of any kind: what work took is left to the kernel
        }
        close(Report[1]);
        close(Hold[0]);
        Report[1] = Hold[0] = -1;
    }
    ~ChildProcess()
    {
        if (Pid > 0)
            Kill();
        for (int fd : {Report[0], Report[1], Hold[0], Hold[1]}) {
            if (fd >= 0)
                close(fd);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until the child has done its work; its result.
    bool Result()
    {
        char result = 0;
        return Pid > 0 && read(Report[0], &result, 1) == 1 && result == 1;
    }
    // Lets the child leave through _exit, without giving anything back.
    void End()
    {
        close(Hold[1]);
        Hold[1] = -1;
        Reap();
    }
    void Kill()
    {
        kill(Pid, SIGKILL);
        Reap();
    }

private:
    void Reap()
    {
        int status = 0;
        while (Pid > 0 && waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
        }
        Pid = -1;
    }

    pid_t Pid = -1;
    int Report[2] = {-1, -1};
    int Hold[2] = {-1, -1};
};

// Every test works on objects of its own (own name prefix and runtime folder), so tests may run
// side by side, and removes them afterwards.
class NamedObjects : public KernelObjectTest {
protected:
    void SetUp() override
    {
        KernelObjectTest::SetUp();
        RemoveAll();
    }
    void TearDown() override
    {
        RemoveAll();
        KernelObjectTest::TearDown();
    }
    static void RemoveAll()
    {
        for (const char* name : {AppMutexName, SharedSemaphoresName})
            RemoveNamedObject(QString::fromLatin1(name));
    }
    // The semaphores' file in the lock folder.
    static QString SharedFile() { return LockPath(QString::fromLatin1(SharedSemaphoresName)); }

    // Whether another process finds `count` free of a semaphore.
    static bool AnotherProcessSees(const char* name, int count)
    {
        ChildProcess other([&] {
            KernelHandle h = 0;
            int current = -1, maximum = -1;
            const int most = SemaphoreMaximum(QString::fromLatin1(name));
            return CreateNamedSemaphore(h, QString::fromLatin1(name), most, most) && QuerySemaphoreCount(h, current, maximum)
                && current == count;
        });
        return other.Result();
    }
    // Another process that takes `count` of a semaphore and keeps them until it ends.
    static std::unique_ptr<ChildProcess> AnotherProcessTaking(const char* name, int count)
    {
        return std::make_unique<ChildProcess>([=] {
            KernelHandle h = 0;
            const int most = SemaphoreMaximum(QString::fromLatin1(name));
            if (!BeginSemaphoreUse(0) || !CreateNamedSemaphore(h, QString::fromLatin1(name), most, most))
                return false;
            for (int i = 0; i < count; ++i) {
                if (!TryTakeNamedSemaphore(h))
                    return false;
            }
            return true;
        });
    }

    FakeClock Clock;
};

TEST_F(NamedObjects, NamesArePerUserAndRefuseUnsafeParts)
{
    EXPECT_EQ(SystemObjectName(QStringLiteral("ConnSema")),
              QStringLiteral("/QvTest%1-NamesArePerUserAndRefuseUnsafeParts-%2-ConnSema").arg(getpid()).arg(geteuid()));
    SetObjectNamePrefix(QString());
    EXPECT_EQ(SystemObjectName(QStringLiteral("TCPSema")), QStringLiteral("/Quarvelin-%1-TCPSema").arg(geteuid()));
    EXPECT_EQ(SystemObjectName(QStringLiteral("../x")), QString());
    EXPECT_EQ(SystemObjectName(QStringLiteral("a/b")), QString());
    EXPECT_EQ(SystemObjectName(QString()), QString());
}

TEST_F(NamedObjects, MaximaComeFromTheTable)
{
    struct Case {
        const char* Name;
        int Maximum;
    } const cases[] = {{"ConnSema", 10}, {"DNSSema", 4}, {"UDPSema", 10}, {"TCPSema", 16}, {"QuarvelinMutex", 1},
                       {"Other", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SemaphoreMaximum(QString::fromLatin1(c.Name)), c.Maximum) << c.Name;
}

TEST_F(NamedObjects, StartUpLeavesEverySemaphoreFullWithMode0600)
{
    KernelHandle handles[4] = {};
    int i = 0;
    for (const SemaphoreInfo& info : ScannerSemaphores) {
        ASSERT_TRUE(CreateNamedSemaphore(handles[i], QString::fromLatin1(info.Name), info.Maximum, info.Maximum));
        EXPECT_NE(handles[i], 0);
        TopUpSemaphore(handles[i]);
        ++i;
    }
    int current = -1, maximum = -1;
    ASSERT_TRUE(QuerySemaphoreCount(handles[3], current, maximum));
    EXPECT_EQ(current, 16);
    EXPECT_EQ(maximum, 16);

    // In one file of the user's lock folder, nothing in /dev/shm.
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(SharedFile()).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(OtherAccount::OursInDevShm().join(u' ').toStdString(), "");
    for (KernelHandle& h : handles)
        CloseNamedHandle(h);
}

TEST_F(NamedObjects, AnOpenedSemaphoreKeepsItsCountAndIsToppedUp)
{
    KernelHandle first = 0, second = 0;
    ASSERT_TRUE(CreateNamedSemaphore(first, QStringLiteral("ConnSema"), 10, 10));
    const auto other = AnotherProcessTaking("ConnSema", 3);
    ASSERT_TRUE(other->Result());

    ASSERT_TRUE(CreateNamedSemaphore(second, QStringLiteral("ConnSema"), 10, 10));
    int current = -1, maximum = -1;
    ASSERT_TRUE(QuerySemaphoreCount(second, current, maximum));
    EXPECT_EQ(current, 7);
    EXPECT_EQ(maximum, 10);

    const std::int64_t before = Clock.Slept;
    TopUpSemaphore(second);
    EXPECT_TRUE(AnotherProcessSees("ConnSema", 10));
    EXPECT_EQ(Clock.Slept - before, 3); // 1 ms after each release

    // Full: further releases stop at the maximum.
    ReleaseNamedSemaphore(second);
    TopUpSemaphore(second);
    EXPECT_TRUE(AnotherProcessSees("ConnSema", 10));
    CloseNamedHandle(first);
    CloseNamedHandle(second);
}

TEST_F(NamedObjects, QueriesAndReleasesOfNoHandleChangeNothing)
{
    int current = 42, maximum = 43;
    EXPECT_FALSE(QuerySemaphoreCount(0, current, maximum));
    EXPECT_FALSE(QuerySemaphoreCount(9999, current, maximum));
    EXPECT_EQ(current, 42);
    EXPECT_EQ(maximum, 43);
    KernelHandle none = 0;
    ReleaseNamedSemaphore(none);
    ReleaseNamedMutex(none);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(Clock.Slept, 0);

    KernelHandle h = 0;
    ASSERT_TRUE(CreateNamedSemaphore(h, QStringLiteral("DNSSema"), 4, 4));
    const KernelHandle closed = h;
    CloseNamedHandle(h);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(QuerySemaphoreCount(closed, current, maximum));
    EXPECT_EQ(current, 42);
}

// The semaphores' file goes with its last user, as named objects go with their last handle: a copy
// that ends while another still uses it leaves it to that one, and the last one leaves nothing
// behind. A copy with a lock folder of its own has semaphores of its own.
TEST_F(NamedObjects, TheLastUserToEndRemovesTheSemaphores)
{
    const QString file = SharedFile();
    const auto useAll = [] {
        if (!BeginSemaphoreUse(0))
            return false;
        for (const SemaphoreInfo& info : ScannerSemaphores) {
            KernelHandle h = 0;
            if (!CreateNamedSemaphore(h, QString::fromLatin1(info.Name), info.Maximum, info.Maximum))
                return false;
            CloseNamedHandle(h);
        }
        return true;
    };
    {
        ChildProcess otherCopy(useAll);
        ASSERT_TRUE(otherCopy.Result());
        ASSERT_TRUE(useAll());
        ASSERT_TRUE(BeginSemaphoreUse(0)); // a second use of this process
        EXPECT_FALSE(EndSemaphoreUse());
        EXPECT_FALSE(EndSemaphoreUse()) << "the other copy still uses them";
        EXPECT_TRUE(QFileInfo::exists(file));
        otherCopy.End();
    }
    ASSERT_TRUE(useAll());
    EXPECT_TRUE(EndSemaphoreUse());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(EndSemaphoreUse()) << "no use is left to end";

    // Used again after the last one went: the file is made anew, and goes again.
    ASSERT_TRUE(useAll());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(EndSemaphoreUse());
    EXPECT_FALSE(QFileInfo::exists(file));

    const QTemporaryDir otherRuntime;
    ChildProcess apart([&] {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherRuntime.path()));
        LockFile::ChooseAgain();
        KernelHandle h = 0;
        if (!CreateNamedSemaphore(h, QStringLiteral("DNSSema"), 4, 4))
            return false;
        for (int i = 0; i < 4; ++i) {
            if (!TryTakeNamedSemaphore(h))
                return false;
        }
        return true;
    });
    ASSERT_TRUE(apart.Result());
    EXPECT_TRUE(AnotherProcessSees("DNSSema", 4)) << "ours are not theirs";
}

// A copy killed while its scanners held counts: with no other user left, the next start finds the
// semaphores full; where another copy still uses them, start-up's top-up fills them again.
TEST_F(NamedObjects, CountsHeldByAKilledCopyAreFullAgainForTheNextStart)
{
    {
        const auto killed = AnotherProcessTaking("DNSSema", 4);
        ASSERT_TRUE(killed->Result());
        EXPECT_TRUE(AnotherProcessSees("DNSSema", 0));
        killed->Kill();
    }
    KernelHandle h = 0;
    ASSERT_TRUE(BeginSemaphoreUse(0));
    ASSERT_TRUE(CreateNamedSemaphore(h, QStringLiteral("DNSSema"), 4, 4));
    int current = -1, maximum = -1;
    ASSERT_TRUE(QuerySemaphoreCount(h, current, maximum));
    EXPECT_EQ(current, 4) << "no user was left";

    {
        const auto killed = AnotherProcessTaking("DNSSema", 3);
        ASSERT_TRUE(killed->Result());
        killed->Kill();
    }
    ASSERT_TRUE(QuerySemaphoreCount(h, current, maximum));
    EXPECT_EQ(current, 1) << "this copy still uses them";
    TopUpSemaphore(h);
    ASSERT_TRUE(QuerySemaphoreCount(h, current, maximum));
    EXPECT_EQ(current, 4);
    CloseNamedHandle(h);
    EXPECT_TRUE(EndSemaphoreUse());
}

// A start that finds the file held exclusively (by a last user removing it, or a start making its
// content) waits for it, up to its time-out, and never reads a half-made file.
TEST_F(NamedObjects, AStartWaitsWhileTheFileIsMadeOrRemoved)
{
    ChildProcess maker([] {
        const int fd = LockFile::Open(SystemObjectName(QString::fromLatin1(SharedSemaphoresName)));
        return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0; // kept until the process ends
    });
    ASSERT_TRUE(maker.Result());
    EXPECT_FALSE(BeginSemaphoreUse(1000));
    EXPECT_GE(Clock.Slept, 1000);
    KernelHandle h = 0;
    EXPECT_FALSE(CreateNamedSemaphore(h, QStringLiteral("UDPSema"), 10, 10));
    maker.End();
    EXPECT_TRUE(BeginSemaphoreUse(1000));
    EXPECT_TRUE(CreateNamedSemaphore(h, QStringLiteral("UDPSema"), 10, 10));
    CloseNamedHandle(h);
    EXPECT_TRUE(EndSemaphoreUse());
}

// What stands at the semaphores' file's name but a regular file of ours is refused at once and left
// alone: a link is not followed, a FIFO or device never opened. A file of ours of another size (a
// short one would end the process when read through its mapping) is made anew by a user who finds
// no other, and a start then goes on as usual.
TEST_F(NamedObjects, WhatIsNoFileOfOursAtTheSemaphoresNameIsRefusedAndLeftAlone)
{
    const QString outside = Runtime.filePath(QStringLiteral("outside"));
    for (const HostileFiles::Kind kind : HostileFiles::WriteKinds) {
        SCOPED_TRACE(HostileFiles::NameOf(kind));
        if (!HostileFiles::Make(kind, SharedFile(), outside).isEmpty()) // a device node needs root
            continue;
        KernelHandle h = 0;
        EXPECT_FALSE(BeginSemaphoreUse(1000));
        EXPECT_FALSE(CreateNamedSemaphore(h, QStringLiteral("TCPSema"), 16, 16));
        EXPECT_EQ(h, 0);
        EXPECT_EQ(Clock.Slept, 0) << "refused at once, not waited for";
        EXPECT_FALSE(EndSemaphoreUse());
        EXPECT_EQ(HostileFiles::Changed(kind, SharedFile(), outside), QString());
        HostileFiles::Remove(SharedFile());
    }
    for (const qint64 size : {qint64(3), HostileFiles::SparseBytes}) {
        SCOPED_TRACE(size);
        QFile file(SharedFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        file.close();
        KernelHandle h = 0;
        ASSERT_TRUE(CreateNamedSemaphore(h, QStringLiteral("TCPSema"), 16, 16));
        int current = -1, maximum = -1;
        EXPECT_TRUE(QuerySemaphoreCount(h, current, maximum));
        EXPECT_EQ(current, 16);
        CloseNamedHandle(h);
    }
}

// Every account may write /dev/shm: whatever another one makes there at the names the semaphores
// and the count of their users would have (a semaphore with no count free, files open to all, a
// link, a FIFO) changes nothing. The semaphores are made at their full counts and hold their
// limits, the last use removes what it made, and the other account's objects stay as they were.
TEST_F(NamedObjects, AnotherAccountsObjectsInDevShmChangeNothing)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": becomes another user";
    const OtherAccount::PlantedInDevShm planted;
    ASSERT_TRUE(planted.IsValid());
    EXPECT_TRUE(BeginSemaphoreUse(0));
    for (const SemaphoreInfo& info : ScannerSemaphores) {
        SCOPED_TRACE(info.Name);
        KernelHandle h = 0;
        EXPECT_TRUE(CreateNamedSemaphore(h, QString::fromLatin1(info.Name), info.Maximum, info.Maximum));
        int taken = 0;
        while (taken <= info.Maximum && TryTakeNamedSemaphore(h))
            ++taken;
        EXPECT_EQ(taken, info.Maximum) << "the limit holds";
        for (int i = 0; i < taken; ++i)
            ReleaseNamedSemaphore(h);
        int current = -1, maximum = -1;
        EXPECT_TRUE(QuerySemaphoreCount(h, current, maximum));
        EXPECT_EQ(current, info.Maximum);
        CloseNamedHandle(h);
    }
    EXPECT_TRUE(EndSemaphoreUse());
    EXPECT_EQ(OtherAccount::OursInDevShm().join(u' ').toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(SharedFile()));
    EXPECT_EQ(planted.Changed().toStdString(), "");
}

// A copy killed while it made the semaphores' file (it had the exclusive lock, the file its size,
// no content yet) while another copy's start waited for it: the waiting start is then the only
// user and makes the content itself, as a start after the kill would.
class SemaphoresFileStart : public KernelObjectTest {};

TEST_F(SemaphoresFileStart, AStartThatWaitedForACopyKilledWhileMakingTheFileMakesItItself)
{
    const QString file = LockFile::PathOf(SystemObjectName(QString::fromLatin1(SharedSemaphoresName)));
    const std::string path = file.toStdString();
    qint64 size = 0;
    {
        ChildProcess made([] { return BeginSemaphoreUse(0); });
        ASSERT_TRUE(made.Result());
        size = QFileInfo(file).size();
        made.Kill();
    }
    ASSERT_GT(size, 0);
    {
        QFile unmade(file);
        ASSERT_TRUE(unmade.open(QIODevice::WriteOnly) && unmade.write(QByteArray(size, '\0')) == size);
    }
    ChildProcess making([&] {
        const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW);
        return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(making.Result());
    // The start waits for the exclusive holder; the holder is killed once the start has the file open.
    bool counted = false;
    std::thread start([&] { counted = BeginSemaphoreUse(60000); });
    const auto opened = [&] {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == file)
                return true;
        }
        return false;
    };
    while (!opened())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // lets the start reach its wait (never decides)
    making.Kill();
    start.join();
    EXPECT_TRUE(counted);
    KernelHandle h = 0;
    int current = -1, maximum = -1;
    EXPECT_TRUE(CreateNamedSemaphore(h, QStringLiteral("TCPSema"), 16, 16) && QuerySemaphoreCount(h, current, maximum));
    EXPECT_EQ(current, 16);
    CloseNamedHandle(h);
    if (counted) {
        EXPECT_TRUE(EndSemaphoreUse());
    }
    RemoveNamedObject(QString::fromLatin1(SharedSemaphoresName));
}

// Where the guard holds several folders, the semaphores' file lies in the first that can take it.
// Each test takes the guard, so the process holds the runtime folder, the cache folder and the
// /tmp folder, in that order.
class SemaphoresPlace : public NamedObjects {
protected:
    void SetUp() override
    {
        NamedObjects::SetUp();
        const QString program = ProgramFolder();
        ASSERT_EQ(Guard.emplace(GuardName, program).Take(), SingleInstance::Outcome::Held);
        for (const LockFile::PlaceFolder& folder : LockFile::Folders()) {
            Folders << folder.Path;
            close(folder.Fd);
        }
        ASSERT_EQ(Folders.size(), program.isEmpty() ? 3 : 4);
    }
    // The folder of the files the copies share that the guard locks in as well; none here.
    virtual QString ProgramFolder() { return QString(); }
    void TearDown() override
    {
        SetReserveForTests(nullptr);
        for (const QString& folder : Folders)
            HostileFiles::Remove(FileIn(folder));
        NamedObjects::TearDown();
    }
    static QString FileIn(const QString& folder)
    {
        return LockFile::PathIn(folder, SystemObjectName(QString::fromLatin1(SharedSemaphoresName)));
    }
    // The folders whose file systems are full, as posix_fallocate would find them.
    static void FillUp(const QStringList& full)
    {
        SetReserveForTests([full](int fd, off_t bytes) {
            const QString file = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
            return full.contains(QFileInfo(file).path()) ? ENOSPC : posix_fallocate(fd, 0, bytes);
        });
    }
    // The folders that hold a semaphores' file (or anything at its name).
    QStringList Holding() const
    {
        QStringList holding;
        for (const QString& folder : Folders) {
            struct stat info {};
            if (lstat(QFile::encodeName(FileIn(folder)).constData(), &info) == 0)
                holding << folder;
        }
        return holding;
    }

    std::optional<SingleInstance> Guard;
    QStringList Folders;
};

// A lock folder on a full file system (a runtime folder is a small tmpfs) takes no semaphores' file:
// it goes to the next folder the guard holds, at full counts, and none is left in the full one, not
// even one of zeros an earlier start could not fill. A copy started meanwhile uses the same file,
// also once the full folder has room again, and the last to end removes it.
TEST_F(SemaphoresPlace, AFullLockFolderSendsTheSemaphoresToTheNextFolderTheGuardHolds)
{
    {
        QFile unfilled(FileIn(Folders[0]));
        ASSERT_TRUE(unfilled.open(QIODevice::WriteOnly) && unfilled.resize(216));
    }
    FillUp({Folders[0]});
    QStringList refused;
    ASSERT_TRUE(BeginSemaphoreUse(1000, &refused)) << refused.join(u'\n').toStdString();
    EXPECT_EQ(Holding().join(u' ').toStdString(), Folders[1].toStdString());
    KernelHandle handles[std::size(ScannerSemaphores)] = {};
    for (std::size_t i = 0; i < std::size(ScannerSemaphores); ++i) {
        const SemaphoreInfo& info = ScannerSemaphores[i];
        int current = -1, maximum = -1;
        ASSERT_TRUE(CreateNamedSemaphore(handles[i], QString::fromLatin1(info.Name), info.Maximum, info.Maximum));
        EXPECT_TRUE(QuerySemaphoreCount(handles[i], current, maximum));
        EXPECT_EQ(current, info.Maximum) << info.Name;
    }
    {
        ChildProcess other([] {
            SetReserveForTests(nullptr); // the full folder has room by now
            KernelHandle h = 0;
            return BeginSemaphoreUse(1000) && CreateNamedSemaphore(h, QStringLiteral("ConnSema"), 10, 10)
                && TryTakeNamedSemaphore(h) && TryTakeNamedSemaphore(h) && TryTakeNamedSemaphore(h);
        });
        ASSERT_TRUE(other.Result());
        int current = -1, maximum = -1;
        EXPECT_TRUE(QuerySemaphoreCount(handles[0], current, maximum));
        EXPECT_EQ(current, 7) << "one file for both copies";
        EXPECT_EQ(Holding().join(u' ').toStdString(), Folders[1].toStdString());
        other.End();
    }
    for (KernelHandle& h : handles)
        CloseNamedHandle(h);
    EXPECT_TRUE(EndSemaphoreUse());
    EXPECT_EQ(Holding().join(u' ').toStdString(), "");
}

// Where no folder of the guard's can take the file, each is named with why, and nothing is left
// that this start made; what stood there already is left as it was.
TEST_F(SemaphoresPlace, WhereNoFolderTakesTheFileEachIsNamedWithWhy)
{
    const QString outside = Runtime.filePath(QStringLiteral("outside"));
    const QString mustBe = QStringLiteral("it must be a regular file of yours with no other name, but ");
    struct Case {
        const char* What;
        std::function<QString(const QString& path)> Make; // "" when made, else why the case is skipped
        QString Why;
    };
    const auto hostile = [&](HostileFiles::Kind kind) {
        return [&, kind](const QString& path) { return HostileFiles::Make(kind, path, outside); };
    };
    const Case cases[] = {
        {"FIFO", hostile(HostileFiles::Kind::Fifo), mustBe + u"a FIFO stands there"_qs},
        {"link", hostile(HostileFiles::Kind::LinkToFile), mustBe + u"a symbolic link stands there"_qs},
        {"folder", hostile(HostileFiles::Kind::Folder), mustBe + u"a folder stands there"_qs},
        {"two names",
         [&](const QString& path) {
             const QString first = path + u".first"_qs;
             return QFile(first).open(QIODevice::WriteOnly)
                     && link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) == 0
                 ? QString()
                 : u"link failed"_qs;
         },
         mustBe + u"the file there has 2 names"_qs},
        {"another owner",
         [&](const QString& path) {
             if (!UserPowers::HasRootOverOtherUsers())
                 return UserPowers::WhyNotRoot();
             return QFile(path).open(QIODevice::WriteOnly)
                     && chown(QFile::encodeName(path).constData(), UserPowers::Nobody, UserPowers::Nobody) == 0
                 ? QString()
                 : u"chown failed"_qs;
         },
         mustBe + u"the file there belongs to user %1"_qs.arg(UserPowers::Nobody)},
        {"no space", [&](const QString&) { FillUp(Folders); return QString(); },
         u"its %1 bytes cannot be reserved: No space left on device"_qs},
    };
    QString skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QStringList expected;
        QString unmade;
        for (const QString& folder : Folders) {
            unmade = c.Make(FileIn(folder));
            expected << FileIn(folder) + u": "_qs + c.Why;
        }
        if (!unmade.isEmpty()) {
            skipped = u"the case of %1: %2"_qs.arg(QLatin1String(c.What), unmade);
        } else {
            const QStringList before = Holding();
            QStringList refused;
            EXPECT_FALSE(BeginSemaphoreUse(1000, &refused));
            const QString got = refused.join(u'\n').replace(QRegularExpression(u"its \\d+ bytes"_qs), u"its %1 bytes"_qs);
            EXPECT_EQ(got.toStdString(), expected.join(u'\n').toStdString());
            EXPECT_EQ(Holding().join(u' ').toStdString(), before.join(u' ').toStdString());
            EXPECT_EQ(Clock.Slept, 0) << "refused at once, not waited for";
        }
        SetReserveForTests(nullptr);
        for (const QString& folder : Folders) {
            HostileFiles::Remove(FileIn(folder));
            QFile::remove(FileIn(folder) + u".first"_qs);
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

// A program folder its group may write comes after every lock folder of ours. Another account of the
// group that puts a file of ours at the semaphores' name there (one it may read is enough to lock)
// and holds its lock keeps nothing from us and makes us wait for nothing; the folder takes the file
// only when no folder of ours can.
class SemaphoresBesideAGroupsFolder : public SemaphoresPlace {
protected:
    QString ProgramFolder() override
    {
        const QString folder = Runtime.filePath(u"program"_qs);
        if (!QDir().mkdir(folder) || chmod(QFile::encodeName(folder).constData(), 0770) != 0)
            return QString();
        return folder;
    }
};

TEST_F(SemaphoresBesideAGroupsFolder, AFileHeldThereKeepsNothingFromTheFoldersOfOurOwn)
{
    const QString program = Folders.last();
    ASSERT_EQ(program, Runtime.filePath(u"program"_qs));
    const QByteArray planted = QFile::encodeName(FileIn(program));
    ASSERT_TRUE(QFile(FileIn(program)).open(QIODevice::WriteOnly));
    ASSERT_EQ(chmod(planted.constData(), 0644), 0);
    const int held = open(planted.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    QStringList refused;
    ASSERT_TRUE(BeginSemaphoreUse(5000, &refused)) << refused.join(u'\n').toStdString();
    EXPECT_EQ(refused.join(u'\n').toStdString(), "");
    EXPECT_EQ(Clock.Slept, 0) << "waited for the held file";
    EXPECT_EQ(Holding().join(u' ').toStdString(), (Folders[0] + u' ' + program).toStdString());
    KernelHandle h = 0;
    int current = -1, maximum = -1;
    ASSERT_TRUE(CreateNamedSemaphore(h, u"ConnSema"_qs, 10, 10));
    EXPECT_TRUE(QuerySemaphoreCount(h, current, maximum));
    EXPECT_EQ(current, 10);
    CloseNamedHandle(h);
    EXPECT_TRUE(EndSemaphoreUse());
    close(held);
    HostileFiles::Remove(FileIn(program));

    FillUp(Folders.mid(0, 3));
    ASSERT_TRUE(BeginSemaphoreUse(1000, &refused)) << refused.join(u'\n').toStdString();
    EXPECT_EQ(Holding().join(u' ').toStdString(), program.toStdString());
    EXPECT_TRUE(EndSemaphoreUse());
    EXPECT_EQ(Holding().join(u' ').toStdString(), "");
}

TEST_F(NamedObjects, StartUpTakesAndGivesBackTheMutex)
{
    KernelHandle h = 0;
    // Not there yet: created held, then taken once more, so two levels are given back.
    ASSERT_TRUE(AcquireNamedMutex(h, MutexName, 1000, true));
    EXPECT_NE(h, 0);
    EXPECT_TRUE(Locked(MutexName));
    const std::int64_t before = Clock.Slept;
    ReleaseNamedMutex(h);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Clock.Slept - before, 2);
    EXPECT_FALSE(Locked(MutexName));

    // Existing and free: taken once.
    ASSERT_TRUE(AcquireNamedMutex(h, MutexName, 1000, true));
    EXPECT_TRUE(Locked(MutexName));
    const std::int64_t again = Clock.Slept;
    ReleaseNamedMutex(h);
    EXPECT_EQ(Clock.Slept - again, 1);
    EXPECT_FALSE(Locked(MutexName));

    struct stat info {};
    ASSERT_EQ(stat(LockPath(MutexName).toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, geteuid());
}

TEST_F(NamedObjects, AMutexHeldThreeLevelsDeepIsReleasedThreeTimesThenFree)
{
    KernelHandle first = 0, second = 0;
    ASSERT_TRUE(AcquireNamedMutex(first, MutexName, 1000, true)); // two levels
    ASSERT_TRUE(AcquireNamedMutex(second, MutexName, 1000, false)); // three
    const std::int64_t before = Clock.Slept;
    ReleaseNamedMutex(first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Clock.Slept - before, 3);
    EXPECT_FALSE(Locked(MutexName));
    // Nothing is held any more: a further release gives nothing back.
    ReleaseNamedMutex(second);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(Clock.Slept - before, 3);
}

TEST_F(NamedObjects, AMutexHeldElsewhereTimesOutAfterItsTimeOutAndKeepsTheHandle)
{
    // Another copy of the program holds the mutex (pause toggle): a description of its own.
    KernelHandle probe = 0;
    ASSERT_TRUE(AcquireNamedMutex(probe, MutexName, 0, false)); // makes the lock file
    ReleaseNamedMutex(probe);
    const int other = open(LockPath(MutexName).toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

    KernelHandle h = 0;
    const std::int64_t start = Clock.NowMs();
    EXPECT_FALSE(AcquireNamedMutex(h, MutexName, 1000, true));
    EXPECT_NE(h, 0);
    EXPECT_GT(Clock.NowMs() - start, 1000);
    EXPECT_LE(Clock.NowMs() - start, 1002);

    // Given back by its holder, the next attempt succeeds; the failed handle is replaced.
    flock(other, LOCK_UN);
    EXPECT_TRUE(AcquireNamedMutex(h, MutexName, 1000, true));
    EXPECT_TRUE(Locked(MutexName));
    ReleaseNamedMutex(h);
    EXPECT_FALSE(Locked(MutexName));
    close(other);
}

TEST_F(NamedObjects, ClosingTheLastHandleOfAHeldMutexGivesItBack)
{
    KernelHandle first = 0, second = 0;
    ASSERT_TRUE(AcquireNamedMutex(first, MutexName, 1000, false));
    ASSERT_TRUE(AcquireNamedMutex(second, MutexName, 1000, false));
    CloseNamedHandle(first);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(Locked(MutexName));
    CloseNamedHandle(second);
    EXPECT_FALSE(Locked(MutexName));
    // A mutex handle is no semaphore.
    int current = 42, maximum = 43;
    ASSERT_TRUE(AcquireNamedMutex(first, MutexName, 0, false));
    EXPECT_FALSE(QuerySemaphoreCount(first, current, maximum));
    ReleaseNamedSemaphore(first);
    EXPECT_TRUE(Locked(MutexName));
    CloseNamedHandle(first);
}

// The UI thread's pause must hold the scanner threads of the same process.
TEST_F(NamedObjects, AnotherThreadCannotTakeTheMutexUntilTheHolderGivesItBack)
{
    const auto takeOnAnotherThread = [] {
        bool taken = false;
        std::thread([&taken] {
            KernelHandle h = 0;
            taken = AcquireNamedMutex(h, MutexName, 5, false);
            ReleaseNamedMutex(h);
        }).join();
        return taken;
    };
    KernelHandle ui = 0;
    ASSERT_TRUE(AcquireNamedMutex(ui, MutexName, 0, false));
    ASSERT_TRUE(AcquireNamedMutex(ui, MutexName, 0, false)); // the thread that holds it takes it again
    EXPECT_FALSE(takeOnAnotherThread());
    EXPECT_TRUE(Locked(MutexName));
    ReleaseNamedMutex(ui);
    EXPECT_TRUE(takeOnAnotherThread());
    EXPECT_FALSE(Locked(MutexName));
}

class LockFileTest : public KernelObjectTest {
protected:
    // Both users of lock files refuse what stands at their path, and leave it alone.
    void ExpectRefusedByTheMutexAndTheGuard()
    {
        KernelHandle h = 0;
        EXPECT_FALSE(AcquireNamedMutex(h, MutexName, 1000, true));
        EXPECT_EQ(h, 0);
        EXPECT_EQ(Clock.Slept, 0) << "refused at once, not waited for";
        EXPECT_FALSE(RemoveNamedObject(MutexName));
        EXPECT_EQ(SingleInstance().Take(), SingleInstance::Outcome::UnusableLockFile);
        EXPECT_FALSE(RemoveNamedObject(GuardName));
    }
    QString Outside() const { return Runtime.filePath(QStringLiteral("outside")); }

    // Without a runtime folder, and with what stands at the /tmp folder's place not ours to use: the
    // lock files live in the cache folder, made private, the guard and the mutex work there as
    // anywhere, and the /tmp folder's place is left as it was.
    void ExpectTheCacheFolderServes()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        LockFile::ChooseAgain();
        const QByteArray taken = QFile::encodeName(Fallbacks.TemporaryFolder());
        struct stat before {};
        ASSERT_EQ(lstat(taken.constData(), &before), 0);

        EXPECT_EQ(LockFile::Folder().toStdString(), Fallbacks.CacheFolder().toStdString());
        for (const QString& folder : {Fallbacks.CacheHome(), Fallbacks.CacheHome() + QStringLiteral("/quarvelin"),
                                      Fallbacks.CacheFolder()}) {
            struct stat info {};
            ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &info), 0) << folder.toStdString();
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder.toStdString();
            EXPECT_EQ(info.st_uid, geteuid()) << folder.toStdString();
            EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.toStdString();
        }
        {
            SingleInstance guard;
            EXPECT_EQ(guard.Take(), SingleInstance::Outcome::Held);
            EXPECT_EQ(guard.LockPath().toStdString(),
                      (Fallbacks.CacheFolder() + u'/' + SystemObjectName(GuardName).mid(1) + QStringLiteral(".lock")).toStdString());
            ChildProcess secondCopy([] { return SingleInstance().Take() == SingleInstance::Outcome::HeldElsewhere; });
            EXPECT_TRUE(secondCopy.Result());
        }
        KernelHandle h = 0;
        EXPECT_TRUE(AcquireNamedMutex(h, MutexName, 0, false));
        EXPECT_TRUE(Locked(MutexName));
        ReleaseNamedMutex(h);

        struct stat after {};
        ASSERT_EQ(lstat(taken.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }

    FakeClock Clock;
};

TEST_F(LockFileTest, TheFolderIsTheRuntimeFolderOnlyWhenItIsPrivateAndOurs)
{
    const QString fallback = Fallbacks.CacheFolder();
    const QString open = Runtime.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 01777), 0);
    const QString link = Runtime.filePath(QStringLiteral("link"));
    ASSERT_EQ(symlink(QFile::encodeName(Runtime.path()).constData(), QFile::encodeName(link).constData()), 0);

    struct Case {
        const char* What;
        QString Variable; // null: unset
        QString Folder;
    } const cases[] = {
        {"private and ours", Runtime.path(), Runtime.path()},
        {"a link to a private folder of ours", link, Runtime.path()},
        {"writable by others", open, fallback},
        {"relative", QStringLiteral("run/user"), fallback},
        {"missing", Runtime.filePath(QStringLiteral("absent")), fallback},
        {"unset", QString(), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Variable.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.Variable));
        LockFile::ChooseAgain();
        EXPECT_EQ(LockFile::Folder().toStdString(), c.Folder.toStdString());
        EXPECT_EQ(LockPath(MutexName).toStdString(),
                  (c.Folder + u'/' + SystemObjectName(MutexName).mid(1) + QStringLiteral(".lock")).toStdString());
    }
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(fallback).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Anybody may make a user's folder in /tmp before the user does; without a runtime folder (sudo,
// su, cron) that must not keep the user from a lock folder of their own.
TEST_F(LockFileTest, AnotherUsersTemporaryFolderSendsTheLockFilesToTheCacheFolder)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": makes a folder owned by another user";
    const QByteArray taken = QFile::encodeName(Fallbacks.TemporaryFolder());
    ASSERT_EQ(mkdir(taken.constData(), 0700), 0);
    ASSERT_EQ(chown(taken.constData(), 65534, 65534), 0);
    ExpectTheCacheFolderServes();
}

TEST_F(LockFileTest, AnUnsafeTemporaryFolderOfOursSendsTheLockFilesToTheCacheFolder)
{
    const QByteArray taken = QFile::encodeName(Fallbacks.TemporaryFolder());
    struct Case {
        const char* What;
        std::function<bool()> Make;
    } const cases[] = {
        {"writable by others", [&] { return mkdir(taken.constData(), 0700) == 0 && chmod(taken.constData(), 0777) == 0; }},
        {"a link to a private folder of ours",
         [&] { return symlink(QFile::encodeName(Runtime.path()).constData(), taken.constData()) == 0; }},
        {"a file", [&] { return QFile(Fallbacks.TemporaryFolder()).open(QIODevice::WriteOnly); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.Make());
        ExpectTheCacheFolderServes();
        RemoveNamedObject(MutexName);
        RemoveNamedObject(GuardName);
        ASSERT_TRUE(QDir(Fallbacks.CacheHome()).removeRecursively());
        ASSERT_TRUE(remove(taken.constData()) == 0);
    }
}

// The places tried are told to the user, each with what is wrong with it, when none will do; the
// mutex is then refused at once (a scanner that cannot make it is paused by nobody), and so are the
// semaphores, whose file lives there too.
TEST_F(LockFileTest, WithNoSafeFolderNothingIsLockedAndEachPlaceTriedSaysWhy)
{
    const QString open = Runtime.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 01777), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    const QString cacheFile = Runtime.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QFile(cacheFile).open(QIODevice::WriteOnly));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFile));
    // Our own, but closed to us: no lock file could be made in it.
    const QString taken = Fallbacks.TemporaryFolder();
    ASSERT_EQ(mkdir(QFile::encodeName(taken).constData(), 0500), 0);
    LockFile::ChooseAgain();

    EXPECT_EQ(LockFile::Folder(), QString());
    EXPECT_EQ(LockFile::PlacesRefused(),
              QStringList({open + QStringLiteral(" (%1 may be written by other users)").arg(open),
                           cacheFile + QStringLiteral("/quarvelin/locks (%1 is not a folder)").arg(cacheFile),
                           taken + QStringLiteral(" (%1 may not be written by you (its mode is 0500))").arg(taken)}));
    SingleInstance guard;
    EXPECT_EQ(guard.Take(), SingleInstance::Outcome::NoLockFolder);
    KernelHandle h = 0;
    EXPECT_FALSE(AcquireNamedMutex(h, MutexName, 1000, true));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Clock.Slept, 0);
    EXPECT_FALSE(BeginSemaphoreUse(1000));
    EXPECT_FALSE(CreateNamedSemaphore(h, QStringLiteral("DNSSema"), 4, 4));
    EXPECT_EQ(Clock.Slept, 0);
    ASSERT_EQ(chmod(QFile::encodeName(taken).constData(), 0700), 0);
}

// Without the cache variable the cache folder is the account's, whatever $HOME says (su and sudo
// may leave the caller's there). Folders this makes in the account's cache are taken away again.
TEST_F(LockFileTest, TheCacheFolderIsInTheAccountsHomeNotInHome)
{
    const struct passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    const QString cache = QFile::decodeName(account->pw_dir) + QStringLiteral("/.cache");
    const QString locks = QFileInfo(QFile::decodeName(account->pw_dir)).canonicalFilePath()
        + QStringLiteral("/.cache/quarvelin/locks");
    QStringList made;
    for (const QString& folder : {cache, cache + QStringLiteral("/quarvelin"), cache + QStringLiteral("/quarvelin/locks")}) {
        if (!QFileInfo::exists(folder))
            made.prepend(folder);
    }
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(Runtime.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_CACHE_HOME");
    LockFile::ChooseAgain();
    const QString folder = LockFile::Folder();
    const QStringList refused = LockFile::PlacesRefused();
    qputenv("HOME", home);
    for (const QString& m : made)
        QDir().rmdir(m);

    // Where the account's home is closed to us (root's, seen from a user namespace), it is still
    // the one tried.
    if (folder != locks) {
        ASSERT_FALSE(refused.isEmpty()) << folder.toStdString();
        EXPECT_TRUE(refused.first().startsWith(cache + QStringLiteral("/quarvelin/locks ("))) << refused.first().toStdString();
    }
    EXPECT_FALSE(refused.join(u'|').contains(Runtime.path())) << refused.join(u'|').toStdString();
}

// Every level on the way to the folder is checked as the folder is: a folder others may write, or
// another user's, could be swapped, and a link there redirected. A sticky folder (as /tmp) may lead
// on to a folder or link of ours, which only we may rename there, but nothing is made in it. Here
// the cache folder lies in such places; where it will not do, the /tmp folder is chosen.
TEST_F(LockFileTest, EveryLevelOnTheWayIsChecked)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QString base = Runtime.path();
    const auto path = [&](const char* name) { return base + u'/' + QLatin1String(name); };
    auto makeFolder = [](const QString& folder, mode_t mode) {
        return mkdir(QFile::encodeName(folder).constData(), mode) == 0
            && chmod(QFile::encodeName(folder).constData(), mode) == 0;
    };
    auto makeLink = [](const QString& to, const QString& at) {
        return symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
    };
    ASSERT_TRUE(makeFolder(path("real"), 0700));
    ASSERT_TRUE(makeFolder(path("open"), 0777));
    ASSERT_TRUE(makeFolder(path("sticky"), 01777));
    ASSERT_TRUE(makeFolder(path("sticky/ours"), 0700));
    ASSERT_TRUE(makeLink(path("real"), path("link")));
    ASSERT_TRUE(makeLink(path("real"), path("sticky/link")));
    ASSERT_TRUE(makeLink(path("open/cache"), path("linkToOpen")));
    ASSERT_TRUE(makeLink(QStringLiteral("../real"), path("sticky/relative")));

    const QString temporary = Fallbacks.TemporaryFolder();
    const QString why = QStringLiteral("%1/quarvelin/locks (%2)");
    struct Case {
        const char* What;
        QString Cache;
        QString Folder;
        QString Refused; // "" when the cache folder is chosen
    } const cases[] = {
        {"a private folder of ours", path("real"), path("real/quarvelin/locks"), {}},
        {"a link in a private folder", path("link"), path("real/quarvelin/locks"), {}},
        {"a folder of ours in a sticky folder", path("sticky/ours"), path("sticky/ours/quarvelin/locks"), {}},
        {"a link of ours in a sticky folder", path("sticky/link"), path("real/quarvelin/locks"), {}},
        {"a relative link of ours in a sticky folder", path("sticky/relative"), path("real/quarvelin/locks"), {}},
        {"a folder in a folder others may write", path("open/cache"), temporary,
         why.arg(path("open/cache"), path("open") + QStringLiteral(" may be written by other users"))},
        {"a link into a folder others may write", path("linkToOpen"), temporary,
         why.arg(path("linkToOpen"), path("open") + QStringLiteral(" may be written by other users"))},
        {"a missing folder in a sticky folder", path("sticky/absent"), temporary,
         why.arg(path("sticky/absent"), path("sticky/absent")
                                             + QStringLiteral(" is missing, and a folder is not made where other "
                                                              "users may write"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(c.Cache));
        LockFile::ChooseAgain();
        EXPECT_EQ(LockFile::Folder().toStdString(), c.Folder.toStdString());
        EXPECT_EQ(LockFile::PlacesRefused().join(u'|').toStdString(), c.Refused.toStdString());
        for (const QString& folder : {path("real/quarvelin"), path("sticky/ours/quarvelin")})
            QDir(folder).removeRecursively();
    }
    EXPECT_FALSE(QFileInfo::exists(path("sticky/absent")));
    EXPECT_FALSE(QFileInfo::exists(path("open/cache")));

    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": the cases of another user's folder and link";
    // A folder its group may write, where the group is ours alone: an access list would show
    // through the same bit, so it is no private folder either.
    ASSERT_TRUE(makeFolder(path("group"), 0770));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path("group")));
    LockFile::ChooseAgain();
    EXPECT_EQ(LockFile::Folder().toStdString(), temporary.toStdString());
    // Another user's private folder, and another user's link in a sticky folder.
    ASSERT_TRUE(makeFolder(path("theirs"), 0755));
    ASSERT_TRUE(makeFolder(path("theirs/cache"), 0700));
    ASSERT_EQ(chown(QFile::encodeName(path("theirs")).constData(), 65534, 65534), 0);
    ASSERT_TRUE(makeLink(path("real"), path("sticky/theirs")));
    ASSERT_EQ(lchown(QFile::encodeName(path("sticky/theirs")).constData(), 65534, 65534), 0);
    for (const auto& [cache, level] : {std::pair{path("theirs/cache"), path("theirs")},
                                       std::pair{path("sticky/theirs"), path("sticky/theirs")}}) {
        SCOPED_TRACE(cache.toStdString());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        LockFile::ChooseAgain();
        EXPECT_EQ(LockFile::Folder().toStdString(), temporary.toStdString());
        EXPECT_EQ(LockFile::PlacesRefused().join(u'|').toStdString(),
                  why.arg(cache, level + QStringLiteral(" belongs to another user")).toStdString());
    }
}

// The guard locks in every place that will do, so a copy keeps a later one out wherever the two
// meet: started with and without a runtime folder, before and after the cache folder could be had,
// or after the cache folder was emptied while the first ran.
TEST_F(LockFileTest, AGuardHeldInAnyPlaceKeepsALaterCopyOut)
{
    const QString sticky = Runtime.filePath(QStringLiteral("sticky"));
    ASSERT_TRUE(mkdir(QFile::encodeName(sticky).constData(), 0700) == 0
                && chmod(QFile::encodeName(sticky).constData(), 01777) == 0);
    const QString lateCache = sticky + QStringLiteral("/cache");
    const QString data = Runtime.filePath(QStringLiteral("data")); // the program folder
    ASSERT_EQ(mkdir(QFile::encodeName(data).constData(), 0700), 0);
    const QByteArray taken = QFile::encodeName(Fallbacks.TemporaryFolder());
    struct Case {
        const char* What;
        std::function<void()> BeforeFirst;
        std::function<void()> BeforeSecond;
        bool SharedFolder = false;
    } const cases[] = {
        {"the first with a runtime folder, the second without",
         [&] { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path())); },
         [] { qunsetenv("XDG_RUNTIME_DIR"); }},
        {"the cache folder made after the first started",
         [&] { qputenv("XDG_CACHE_HOME", QFile::encodeName(lateCache)); }, // missing where others may write
         [&] { ASSERT_EQ(mkdir(QFile::encodeName(lateCache).constData(), 0700), 0); }},
        {"the cache folder emptied while the first runs", [] {},
         [&] { ASSERT_TRUE(QDir(Fallbacks.CacheHome()).removeRecursively()); }},
        {"the program folder is the first one's runtime folder, and the second shares nothing else",
         [&] { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(data)); },
         [&] {
             qunsetenv("XDG_RUNTIME_DIR");
             qputenv("XDG_CACHE_HOME", QFile::encodeName(sticky)); // refused: others may write it
             qputenv("QUARVELIN_KERNELOBJ_TMPDIR", QFile::encodeName(sticky));
         },
         true},
        {"the /tmp place held back at the first start, and the cache folder emptied while it runs",
         [&] { ASSERT_TRUE(mkdir(taken.constData(), 0700) == 0 && chmod(taken.constData(), 0777) == 0); },
         [&] {
             ASSERT_TRUE(QDir(Fallbacks.CacheHome()).removeRecursively());
             ASSERT_EQ(rmdir(taken.constData()), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Fallbacks.CacheHome()));
        qputenv("QUARVELIN_KERNELOBJ_TMPDIR", QFile::encodeName(Fallbacks.TemporaryParent()));
        c.BeforeFirst();
        LockFile::ChooseAgain();
        const QString shared = c.SharedFolder ? data : QString();
        {
            SingleInstance first(GuardName, shared);
            ASSERT_EQ(first.Take(), SingleInstance::Outcome::Held);
            c.BeforeSecond();
            ChildProcess second([&] {
                LockFile::ChooseAgain(); // as a process started now
                return SingleInstance(GuardName, shared).Take() == SingleInstance::Outcome::HeldElsewhere;
            });
            EXPECT_TRUE(second.Result());
        }
        QDir(lateCache).removeRecursively();
        QDir(Fallbacks.TemporaryFolder()).removeRecursively();
        QDir(sticky + QStringLiteral("/Quarvelin-%1").arg(geteuid())).removeRecursively();
    }
}

// Where the cache folder's place may be written by its group (as a umask of 002 leaves it) and the
// user's name in /tmp is another account's (or ours but open to all), no lock place will do without a
// runtime folder. A program folder of the user's own, whatever its group may write, is where copies
// that share the database meet: the guard locks there, so a copy started with a runtime folder keeps
// out one started without after the /tmp name was taken away again, and a lone copy without a
// runtime folder starts, its other locks in the program folder.
class ProgramFolderGuardTest : public LockFileTest {
protected:
    struct TmpCase {
        const char* What;
        bool NeedsRootsPowers;
        mode_t Mode;
        uid_t Owner; // 0: ours
    };
    static constexpr TmpCase TmpCases[] = {
        {"the /tmp name another account's", true, 0700, UserPowers::Nobody},
        {"the /tmp name ours but open to all", false, 0777, 0},
    };
    // The program folder, mode 0770, and the cache folder's place writable by its group; false, with
    // why kept for SkipWhereCasesWereLeftOut, when the case needs powers this process lacks.
    bool Prepare(const TmpCase& c)
    {
        if (c.NeedsRootsPowers && !CanRun(c.What))
            return false;
        for (const QString& folder : {Program(), Fallbacks.CacheHome()}) {
            const QByteArray name = QFile::encodeName(folder);
            EXPECT_TRUE(mkdir(name.constData(), 0700) == 0 && chmod(name.constData(), 0770) == 0);
        }
        const QByteArray taken = QFile::encodeName(Fallbacks.TemporaryFolder());
        EXPECT_TRUE(mkdir(taken.constData(), 0700) == 0 && chmod(taken.constData(), c.Mode) == 0);
        if (c.Owner != 0) {
            EXPECT_EQ(chown(taken.constData(), c.Owner, c.Owner), 0);
        }
        qunsetenv("XDG_RUNTIME_DIR");
        LockFile::ChooseAgain();
        return true;
    }
    void CleanUp()
    {
        QDir(Program()).removeRecursively();
        QDir(Fallbacks.CacheHome()).removeRecursively();
        QDir(Fallbacks.TemporaryFolder()).removeRecursively();
        LockFile::ChooseAgain();
    }
    QString Program() const { return Runtime.filePath(QStringLiteral("program")); }
    QString Private() const { return Runtime.filePath(QStringLiteral("runtime")); }
    // Whether the case can run here; false, noting it, when this process lacks root's powers over
    // other users.
    bool CanRun(const char* what)
    {
        if (UserPowers::HasRootOverOtherUsers())
            return true;
        Skipped = QStringLiteral("the case %1: %2").arg(QLatin1String(what), UserPowers::WhyNotRoot());
        return false;
    }
    // Ends a test whose cases all ran, but one left out, as skipped, saying which.
    void SkipWhereCasesWereLeftOut()
    {
        if (!Skipped.isEmpty())
            GTEST_SKIP() << Skipped.toStdString();
    }
    QString Skipped;
};

TEST_F(ProgramFolderGuardTest, ACopyWithARuntimeFolderKeepsOutOneWithoutAfterTheTmpNameIsGone)
{
    ASSERT_EQ(mkdir(QFile::encodeName(Private()).constData(), 0700), 0);
    for (const TmpCase& c : TmpCases) {
        SCOPED_TRACE(c.What);
        if (!Prepare(c))
            continue;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Private()));
        LockFile::ChooseAgain();
        {
            SingleInstance first(GuardName, Program());
            ASSERT_EQ(first.Take(), SingleInstance::Outcome::Held);
            ASSERT_TRUE(QDir(Fallbacks.TemporaryFolder()).removeRecursively()); // its owner takes it away
            ChildProcess second([&] {
                qunsetenv("XDG_RUNTIME_DIR");
                LockFile::ChooseAgain(); // as a process started now
                return SingleInstance(GuardName, Program()).Take() == SingleInstance::Outcome::HeldElsewhere;
            });
            EXPECT_TRUE(second.Result());
        }
        CleanUp();
    }
    SkipWhereCasesWereLeftOut();
}

TEST_F(ProgramFolderGuardTest, ALoneCopyWithoutARuntimeFolderStartsOnItsProgramFolder)
{
    for (const TmpCase& c : TmpCases) {
        SCOPED_TRACE(c.What);
        if (!Prepare(c))
            continue;
        {
            SingleInstance guard(GuardName, Program());
            EXPECT_EQ(guard.Take(), SingleInstance::Outcome::Held);
            EXPECT_EQ(LockFile::Folder().toStdString(), Program().toStdString());
            KernelHandle h = 0;
            EXPECT_TRUE(AcquireNamedMutex(h, MutexName, 0, false));
            EXPECT_TRUE(Locked(MutexName));
            ReleaseNamedMutex(h);
            ChildProcess second([&] {
                LockFile::ChooseAgain();
                return SingleInstance(GuardName, Program()).Take() == SingleInstance::Outcome::HeldElsewhere;
            });
            EXPECT_TRUE(second.Result());
        }
        CleanUp();
    }
    SkipWhereCasesWereLeftOut();
}

// With no lock place that will do, the program folder is enough when it is the user's own and the
// user may use it, whatever its group may write; otherwise the start finds no folder, and the
// refusal names every place as the guard's own walk found it, even after the world changed.
TEST_F(ProgramFolderGuardTest, TheProgramFolderIsEnoughWhenItIsOursWhateverItsGroupMayWrite)
{
    const QString open = Runtime.filePath(QStringLiteral("open"));
    ASSERT_TRUE(mkdir(QFile::encodeName(open).constData(), 0700) == 0 && chmod(QFile::encodeName(open).constData(), 0777) == 0);
    struct Case {
        const char* What;
        QString Folder;
        mode_t Mode;
        uid_t Owner; // 0: ours
        QString Why; // "" when it is enough
    } const cases[] = {
        {"private", Program(), 0700, 0, {}},
        {"writable by its group", Program(), 0770, 0, {}},
        {"writable by every user", Program(), 0777, 0, Program() + QStringLiteral(" may be written by every user")},
        {"closed to us", Program(), 0500, 0, Program() + QStringLiteral(" may not be written by you (its mode is 0500)")},
        {"another account's", Program(), 0770, UserPowers::Nobody, Program() + QStringLiteral(" belongs to another user")},
        {"in a folder others may write", open + QStringLiteral("/program"), 0700, 0,
         open + QStringLiteral(" may be written by other users")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Owner != 0 && !CanRun(c.What))
            continue;
        ASSERT_TRUE(Prepare(TmpCases[1]));
        const QByteArray folder = QFile::encodeName(c.Folder);
        ASSERT_TRUE((mkdir(folder.constData(), 0700) == 0 || errno == EEXIST) && chmod(folder.constData(), c.Mode) == 0
                    && chown(folder.constData(), c.Owner == 0 ? geteuid() : c.Owner, c.Owner == 0 ? getegid() : c.Owner) == 0);
        SingleInstance guard(GuardName, c.Folder);
        const SingleInstance::Outcome outcome = guard.Take();
        EXPECT_EQ(outcome, c.Why.isEmpty() ? SingleInstance::Outcome::Held : SingleInstance::Outcome::NoLockFolder);
        const QString tmp = Fallbacks.TemporaryFolder();
        const QStringList refused = {
            Fallbacks.CacheHome() + QStringLiteral("/quarvelin/locks (%1 may be written by other users)").arg(Fallbacks.CacheHome()),
            tmp + QStringLiteral(" (%1 may be written by other users)").arg(tmp),
        };
        EXPECT_EQ(guard.PlacesRefused().join(u'|').toStdString(),
                  (c.Why.isEmpty() ? refused : refused + QStringList{QStringLiteral("program folder %1 (%2)").arg(c.Folder, c.Why)})
                      .join(u'|')
                      .toStdString());
        // The world changes after the refusal: what the refusal names does not, and nothing is made.
        ASSERT_TRUE(QDir(tmp).removeRecursively());
        if (!c.Why.isEmpty()) {
            EXPECT_EQ(guard.PlacesRefused().size(), 3);
            EXPECT_FALSE(QFileInfo::exists(tmp));
        }
        chmod(folder.constData(), 0700);
        QDir(c.Folder).removeRecursively();
        CleanUp();
    }
    SkipWhereCasesWereLeftOut();
}

// A member of the program folder's group may make names there, and may link there any file of the
// user's that the group may read and write (a umask of 002 leaves the program's own files so). A
// file linked at a lock file's name is the user's and regular, but it is no lock file: used as one,
// start-up would cut the user's file to the semaphores' size and zero it, or close it to its group,
// and the member, who may have it open already, could write the semaphores mapped into the copy
// (cut the file short under the mapping and the copy dies of SIGBUS). It is neither used nor
// changed, and left where it is.
TEST_F(ProgramFolderGuardTest, AFileOfOursLinkedAtALockNameByAGroupMemberIsNeitherUsedNorChanged)
{
    if (!CanRun("a member of the program folder's group"))
        GTEST_SKIP() << Skipped.toStdString();
    // The member must reach the program folder: the test's own folder is opened to passers-by.
    const QByteArray runtime = QFile::encodeName(Runtime.path());
    ASSERT_EQ(chmod(runtime.constData(), 0711), 0);
    const std::shared_ptr<void> closeAgain(nullptr, [&](void*) { chmod(runtime.constData(), 0700); });
    const gid_t group = gid_t(UserPowers::Nobody); // the member's own group, as OtherAccount::Run leaves it
    struct Case {
        const char* What;
        QString SystemName;
    } const cases[] = {
        {"the semaphores' file", SystemObjectName(QString::fromLatin1(SharedSemaphoresName))},
        {"the mutex", SystemObjectName(MutexName)},
        {"the guard", FolderObjectName(GuardName)},
    };
    const QByteArray content("the user's settings\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Prepare(TmpCases[1]));
        const QByteArray program = QFile::encodeName(Program());
        ASSERT_EQ(chown(program.constData(), geteuid(), group), 0);
        const std::string settings = (Program() + QStringLiteral("/settings.ini")).toStdString();
        {
            QFile file(QString::fromStdString(settings));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        ASSERT_TRUE(chown(settings.c_str(), geteuid(), group) == 0 && chmod(settings.c_str(), 0660) == 0);
        const std::string linked = LockFile::PathIn(Program(), c.SystemName).toStdString();
        ASSERT_TRUE(OtherAccount::Run([&] { return link(settings.c_str(), linked.c_str()) == 0; }));

        {
            SingleInstance guard(GuardName, Program());
            if (guard.Take() == SingleInstance::Outcome::Held) {
                KernelHandle mutex = 0, semaphore = 0;
                if (AcquireNamedMutex(mutex, MutexName, 0, false))
                    ReleaseNamedMutex(mutex);
                CloseNamedHandle(mutex);
                const bool counted = BeginSemaphoreUse(0);
                CreateNamedSemaphore(semaphore, QStringLiteral("TCPSema"), 16, 16);
                CloseNamedHandle(semaphore);
                if (counted)
                    EndSemaphoreUse();
            }
        }
        QFile file(QString::fromStdString(settings));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), content.toStdString()) << "the user's file is not changed";
        struct stat info {}, link {};
        ASSERT_EQ(stat(settings.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0660u) << "nor closed to its group";
        EXPECT_TRUE(lstat(linked.c_str(), &link) == 0 && link.st_ino == info.st_ino) << "the link is left where it is";
        CleanUp();
    }
}

// Two places may be one folder (a runtime folder that is the /tmp place): a lone copy locks it once
// and holds the guard.
TEST_F(LockFileTest, AFolderThatIsTwoPlacesIsLockedOnce)
{
    const QByteArray taken = QFile::encodeName(Fallbacks.TemporaryFolder());
    ASSERT_EQ(mkdir(taken.constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", taken);
    LockFile::ChooseAgain();
    SingleInstance guard;
    EXPECT_EQ(guard.Take(), SingleInstance::Outcome::Held);
}

// A place where no lock file can be made (its file system is full) is held by nobody: the guard is
// held in the others. Where that is so of every place, the start is refused naming the file.
TEST_F(LockFileTest, APlaceWhereNoLockFileCanBeMadeDecidesNothing)
{
    const QByteArray parent = QFile::encodeName(Fallbacks.TemporaryParent());
    // A file system with room for the folder of the place and nothing more.
    const auto fillTmp = [parent] {
        return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && mount("qv-full", parent.constData(), "tmpfs", 0, "mode=1777,nr_inodes=2") == 0;
    };
    {
        ChildProcess probe(fillTmp);
        if (!probe.Result())
            GTEST_SKIP() << "no mount namespace of our own here";
    }
    qunsetenv("XDG_RUNTIME_DIR");
    ChildProcess alone([&] {
        if (!fillTmp())
            return false;
        LockFile::ChooseAgain();
        SingleInstance guard;
        return guard.Take() == SingleInstance::Outcome::Held;
    });
    EXPECT_TRUE(alone.Result());

    const QString cacheFile = Runtime.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QFile(cacheFile).open(QIODevice::WriteOnly));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFile)); // the only other place will not do
    const QString expected = QStringLiteral("%1/%2.lock|it cannot be made: No space left on device")
                                 .arg(Fallbacks.TemporaryFolder(), SystemObjectName(GuardName).mid(1));
    ChildProcess nowhere([&] {
        if (!fillTmp())
            return false;
        LockFile::ChooseAgain();
        SingleInstance guard;
        return guard.Take() == SingleInstance::Outcome::UnusableLockFile
            && guard.LockPath() + u'|' + guard.Problem() == expected;
    });
    EXPECT_TRUE(nowhere.Result()) << expected.toStdString();
}

// Inside a user namespace that maps only our own id, root's folders and other users' look alike:
// their folders are taken as the system's, but no link in them is followed, since another user may
// turn it elsewhere between two starts.
TEST_F(LockFileTest, InAUserNamespaceALinkInAFolderOfAnUnmappedOwnerIsNotFollowed)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": makes a folder owned by another user";
    {
        // A process of more than one thread cannot enter one; a sanitizer's runtime may keep a
        // thread of its own in every process.
        ChildProcess probe([] { return unshare(CLONE_NEWUSER) == 0; });
        if (!probe.Result())
            GTEST_SKIP() << "a forked process cannot enter a user namespace here";
    }
    qunsetenv("XDG_RUNTIME_DIR");
    const QString theirs = Runtime.filePath(QStringLiteral("theirs"));
    const QString real = Runtime.filePath(QStringLiteral("real"));
    ASSERT_EQ(mkdir(QFile::encodeName(real).constData(), 0700), 0);
    ASSERT_EQ(mkdir(QFile::encodeName(theirs).constData(), 0755), 0);
    ASSERT_EQ(symlink(QFile::encodeName(real).constData(), QFile::encodeName(theirs + QStringLiteral("/link")).constData()), 0);
    ASSERT_EQ(chown(QFile::encodeName(theirs).constData(), 1234, 1234), 0);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(theirs + QStringLiteral("/link")));
    const QString refused = QStringLiteral("%1/link/quarvelin/locks (%1/link is a link in a folder whose owner this "
                                           "user namespace cannot tell apart from other users)")
                                .arg(theirs);
    const QString temporary = Fallbacks.TemporaryFolder();

    ChildProcess inNamespace([&] {
        if (unshare(CLONE_NEWUSER) != 0)
            return false;
        const int map = open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC);
        const bool mapped = map >= 0 && write(map, "0 0 1\n", 6) == 6;
        if (map >= 0)
            close(map);
        LockFile::ChooseAgain();
        return mapped && LockFile::PlacesRefused() == QStringList{refused} && LockFile::Folder() == temporary;
    });
    EXPECT_TRUE(inNamespace.Result());
    // Outside the namespace the owner is known, and refused as another user's.
    LockFile::ChooseAgain();
    EXPECT_EQ(LockFile::PlacesRefused().join(u'|').toStdString(),
              QStringLiteral("%1/link/quarvelin/locks (%1 belongs to another user)").arg(theirs).toStdString());
}

// Without a runtime folder, whatever another user puts at the user's name in /tmp, or takes away
// again, every copy takes the cache folder; and a process keeps the folder it chose first for all
// its locks. So a copy that holds the guard keeps every later one out, and a mutex held on one
// thread keeps the others out.
TEST_F(LockFileTest, WhatComesAndGoesInTmpDecidesNoCopysFolder)
{
    qunsetenv("XDG_RUNTIME_DIR");
    LockFile::ChooseAgain();
    const QByteArray taken = QFile::encodeName(Fallbacks.TemporaryFolder());
    ASSERT_TRUE(mkdir(taken.constData(), 0700) == 0 && chmod(taken.constData(), 0777) == 0);
    const QString folder = Fallbacks.CacheFolder();

    SingleInstance guard;
    ASSERT_EQ(guard.Take(), SingleInstance::Outcome::Held);
    EXPECT_EQ(LockFile::Folder(), folder);
    KernelHandle held = 0;
    ASSERT_TRUE(AcquireNamedMutex(held, MutexName, 0, false));

    const auto anotherCopy = [&] {
        ChildProcess copy([&] {
            LockFile::ChooseAgain(); // as a process started now
            return SingleInstance().Take() == SingleInstance::Outcome::HeldElsewhere && LockFile::Folder() == folder;
        });
        return copy.Result();
    };
    EXPECT_TRUE(anotherCopy()) << "with the /tmp folder there";
    ASSERT_EQ(rmdir(taken.constData()), 0);
    EXPECT_TRUE(anotherCopy()) << "with the /tmp folder gone";
    ASSERT_TRUE(QDir(Fallbacks.TemporaryFolder()).removeRecursively()); // the second copy made it

    bool tookOnAnotherThread = true;
    std::thread([&] {
        KernelHandle other = 0;
        tookOnAnotherThread = AcquireNamedMutex(other, MutexName, 0, false);
        ReleaseNamedMutex(other);
    }).join();
    EXPECT_FALSE(tookOnAnotherThread);
    EXPECT_EQ(LockFile::Folder(), folder);
    ReleaseNamedMutex(held);
}

TEST_F(LockFileTest, WhatIsNoPlainFileOfOursIsRefusedAndLeftAlone)
{
    for (const HostileFiles::Kind kind : HostileFiles::WriteKinds) {
        SCOPED_TRACE(HostileFiles::NameOf(kind));
        QString why;
        for (const QString& name : {MutexName, GuardName})
            why += HostileFiles::Make(kind, LockPath(name), Outside());
        if (!why.isEmpty()) { // cannot be made here (a device node needs root)
            for (const QString& name : {MutexName, GuardName})
                HostileFiles::Remove(LockPath(name));
            continue;
        }
        ExpectRefusedByTheMutexAndTheGuard();
        for (const QString& name : {MutexName, GuardName}) {
            EXPECT_EQ(HostileFiles::Changed(kind, LockPath(name), Outside()), QString()) << name.toStdString();
            HostileFiles::Remove(LockPath(name));
        }
    }
}

TEST_F(LockFileTest, AnotherUsersLockFileIsRefusedAndLeftAlone)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": makes a file owned by another user";
    for (const QString& name : {MutexName, GuardName}) {
        const int fd = open(QFile::encodeName(LockPath(name)).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchmod(fd, 0666), 0);
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        close(fd);
    }
    ExpectRefusedByTheMutexAndTheGuard();
    for (const QString& name : {MutexName, GuardName}) {
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(LockPath(name)).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_mode & 0777, 0666u);
    }
}

// Anybody who can open a lock file can lock it, and so pause or shut out our copies.
TEST_F(LockFileTest, ALockFileOfOursThatOthersCouldOpenIsClosedToThem)
{
    for (const QString& name : {MutexName, GuardName}) {
        const int fd = open(QFile::encodeName(LockPath(name)).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchmod(fd, 0644), 0);
        close(fd);
    }
    KernelHandle h = 0;
    ASSERT_TRUE(AcquireNamedMutex(h, MutexName, 0, false));
    ReleaseNamedMutex(h);
    ASSERT_TRUE(SingleInstance().Acquire());
    for (const QString& name : {MutexName, GuardName}) {
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(LockPath(name)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
    }
}

TEST_F(LockFileTest, ALockOnAFileRemovedMeanwhileIsLetGo)
{
    const QString systemName = SystemObjectName(MutexName);
    const int fd = LockFile::Open(systemName);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(RemoveNamedObject(MutexName));
    EXPECT_FALSE(LockFile::TryLock(fd, systemName));
    close(fd);
    // A new file of that name works as before.
    KernelHandle h = 0;
    EXPECT_TRUE(AcquireNamedMutex(h, MutexName, 0, false));
    EXPECT_TRUE(Locked(MutexName));
    ReleaseNamedMutex(h);
}

// The kernel ends the hold of a process that ends without giving it back, however it ends.
TEST_F(LockFileTest, ALockWhoseHolderEndsIsFreeAtOnce)
{
    struct Lock {
        const char* What;
        bool (*TakeAndKeep)();
        bool (*TakeAndLetGo)();
    } const locks[] = {
        {"mutex",
         [] {
             KernelHandle h = 0;
             return AcquireNamedMutex(h, MutexName, 0, true);
         },
         [] {
             KernelHandle h = 0;
             const bool taken = AcquireNamedMutex(h, MutexName, 0, true);
             ReleaseNamedMutex(h);
             return taken;
         }},
        {"guard", [] { return (new SingleInstance())->Acquire(); }, [] { return SingleInstance().Acquire(); }},
    };
    struct Ending {
        const char* How;
        void (ChildProcess::*End)();
    } const endings[] = {{"leaves through _exit", &ChildProcess::End}, {"is killed", &ChildProcess::Kill}};
    for (const Lock& lock : locks) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(lock.What) + ": the holder " + ending.How);
            ChildProcess holder(lock.TakeAndKeep);
            ASSERT_TRUE(holder.Result());
            EXPECT_FALSE(lock.TakeAndLetGo());
            (holder.*ending.End)();
            EXPECT_TRUE(lock.TakeAndLetGo());
        }
    }
}

class SingleInstanceTest : public KernelObjectTest {
protected:
    // What a second copy started now would get.
    static bool SecondCopyStarts()
    {
        ChildProcess copy([] { return SingleInstance().Acquire(); });
        return copy.Result();
    }
};

TEST_F(SingleInstanceTest, OneHolderAtATimeAcrossProcessesAndGuards)
{
    auto first = std::make_unique<SingleInstance>();
    EXPECT_FALSE(first->Held());
    ASSERT_TRUE(first->Acquire());
    EXPECT_TRUE(first->Held());
    EXPECT_TRUE(first->Acquire()); // held already

    EXPECT_FALSE(SecondCopyStarts());
    // A second guard of this process is kept out as well, and its failed try (closing its own
    // descriptor of the same file) must not end the first one's lock.
    SingleInstance second;
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.Held());
    EXPECT_FALSE(SecondCopyStarts());
    EXPECT_TRUE(Locked(GuardName));

    first.reset();
    EXPECT_FALSE(Locked(GuardName));
    EXPECT_TRUE(SecondCopyStarts());
    EXPECT_TRUE(second.Acquire());
}

TEST_F(SingleInstanceTest, GuardsOfOtherPrefixesAndNamesAreApart)
{
    SingleInstance held;
    ASSERT_TRUE(held.Acquire());
    EXPECT_TRUE(SingleInstance(QStringLiteral("Other")).Acquire());
    SetObjectNamePrefix(QStringLiteral("QvTestOther%1").arg(getpid()));
    EXPECT_TRUE(SingleInstance().Acquire());
    EXPECT_FALSE(SingleInstance(QStringLiteral("../Instance")).Acquire());
}

} // namespace
