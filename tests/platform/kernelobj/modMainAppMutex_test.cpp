#include "platform/kernelobj/modMainAppMutex.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using namespace modMainAppMutex;

namespace {

// Every test works on objects of its own (own name prefix), so tests may run side by side, and
// removes them afterwards.
class NamedObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        SetObjectNamePrefix(QStringLiteral("QvTest%1-%2").arg(getpid()).arg(QString::fromLatin1(info->name())));
        RemoveAll();
    }
    void TearDown() override
    {
        RemoveAll();
        SetObjectNamePrefix(QString());
    }
    static void RemoveAll()
    {
        RemoveNamedObject(QString::fromLatin1(AppMutexName));
        for (const SemaphoreInfo& info : ScannerSemaphores)
            RemoveNamedObject(QString::fromLatin1(info.Name));
    }
    static std::string SystemName(const char* name) { return SystemObjectName(QString::fromLatin1(name)).toStdString(); }

    // The count of an object as another process sees it.
    static int ValueOf(const char* name)
    {
        sem_t* s = sem_open(SystemName(name).c_str(), 0);
        if (s == SEM_FAILED)
            return -1;
        int value = -1;
        sem_getvalue(s, &value);
        sem_close(s);
        return value;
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

    struct stat info {};
    ASSERT_EQ(stat(("/dev/shm/sem." + SystemName("TCPSema").substr(1)).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, geteuid());
    for (KernelHandle& h : handles)
        CloseNamedHandle(h);
}

TEST_F(NamedObjects, AnOpenedSemaphoreKeepsItsCountAndIsToppedUp)
{
    KernelHandle first = 0, second = 0;
    ASSERT_TRUE(CreateNamedSemaphore(first, QStringLiteral("ConnSema"), 10, 10));
    // Another process holds three slots.
    sem_t* other = sem_open(SystemName("ConnSema").c_str(), 0);
    ASSERT_NE(other, SEM_FAILED);
    for (int k = 0; k < 3; ++k)
        sem_wait(other);

    ASSERT_TRUE(CreateNamedSemaphore(second, QStringLiteral("ConnSema"), 10, 10));
    int current = -1, maximum = -1;
    ASSERT_TRUE(QuerySemaphoreCount(second, current, maximum));
    EXPECT_EQ(current, 7);
    EXPECT_EQ(maximum, 10);

    const std::int64_t before = Clock.Slept;
    TopUpSemaphore(second);
    EXPECT_EQ(ValueOf("ConnSema"), 10);
    EXPECT_EQ(Clock.Slept - before, 3); // 1 ms after each release

    // Full: further releases stop at the maximum.
    ReleaseNamedSemaphore(second);
    TopUpSemaphore(second);
    EXPECT_EQ(ValueOf("ConnSema"), 10);
    sem_close(other);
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

TEST_F(NamedObjects, AnotherUsersObjectIsNeitherUsedNorRaisedNorRemoved)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to create an object owned by another user";
    // Another user squats the name with a count of 0 and open rights.
    const std::string name = SystemName("UDPSema");
    sem_t* squatted = sem_open(name.c_str(), O_CREAT | O_EXCL, 0666, 0);
    ASSERT_NE(squatted, SEM_FAILED);
    const std::string path = "/dev/shm/sem." + name.substr(1);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);

    KernelHandle h = 0;
    EXPECT_FALSE(CreateNamedSemaphore(h, QStringLiteral("UDPSema"), 10, 10));
    EXPECT_EQ(h, 0);
    TopUpSemaphore(h);
    EXPECT_FALSE(RemoveNamedObject(QStringLiteral("UDPSema")));
    int value = -1;
    sem_getvalue(squatted, &value);
    EXPECT_EQ(value, 0);

    // The same for the mutex.
    const std::string mutexName = SystemName(AppMutexName);
    sem_t* squattedMutex = sem_open(mutexName.c_str(), O_CREAT | O_EXCL, 0666, 1);
    ASSERT_NE(squattedMutex, SEM_FAILED);
    ASSERT_EQ(chown(("/dev/shm/sem." + mutexName.substr(1)).c_str(), 65534, 65534), 0);
    KernelHandle m = 0;
    EXPECT_FALSE(AcquireNamedMutex(m, QString::fromLatin1(AppMutexName), 1000, true));
    EXPECT_EQ(m, 0);
    sem_getvalue(squattedMutex, &value);
    EXPECT_EQ(value, 1);

    sem_close(squatted);
    sem_close(squattedMutex);
    sem_unlink(name.c_str());
    sem_unlink(mutexName.c_str());
}

TEST_F(NamedObjects, StartUpTakesAndGivesBackTheMutex)
{
    KernelHandle h = 0;
    // Not there yet: created held, then taken once more, so two levels are given back.
    ASSERT_TRUE(AcquireNamedMutex(h, QString::fromLatin1(AppMutexName), 1000, true));
    EXPECT_NE(h, 0);
    EXPECT_EQ(ValueOf(AppMutexName), 0);
    const std::int64_t before = Clock.Slept;
    ReleaseNamedMutex(h);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Clock.Slept - before, 2);
    EXPECT_EQ(ValueOf(AppMutexName), 1);

    // Existing and free: taken once.
    ASSERT_TRUE(AcquireNamedMutex(h, QString::fromLatin1(AppMutexName), 1000, true));
    EXPECT_EQ(ValueOf(AppMutexName), 0);
    ReleaseNamedMutex(h);
    EXPECT_EQ(ValueOf(AppMutexName), 1);
}

TEST_F(NamedObjects, AMutexHeldThreeLevelsDeepIsReleasedThreeTimesAndNeverAboveOne)
{
    KernelHandle first = 0, second = 0;
    ASSERT_TRUE(AcquireNamedMutex(first, QString::fromLatin1(AppMutexName), 1000, true)); // two levels
    ASSERT_TRUE(AcquireNamedMutex(second, QString::fromLatin1(AppMutexName), 1000, false)); // three
    const std::int64_t before = Clock.Slept;
    ReleaseNamedMutex(first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Clock.Slept - before, 3);
    EXPECT_EQ(ValueOf(AppMutexName), 1);
    // Nothing is held any more: a further release gives nothing back.
    ReleaseNamedMutex(second);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(ValueOf(AppMutexName), 1);
}

TEST_F(NamedObjects, AMutexHeldElsewhereTimesOutAfterItsTimeOutAndKeepsTheHandle)
{
    // Another copy of the program holds the mutex (pause toggle).
    sem_t* other = sem_open(SystemName(AppMutexName).c_str(), O_CREAT | O_EXCL, 0600, 0);
    ASSERT_NE(other, SEM_FAILED);

    KernelHandle h = 0;
    const std::int64_t start = Clock.NowMs();
    EXPECT_FALSE(AcquireNamedMutex(h, QString::fromLatin1(AppMutexName), 1000, true));
    EXPECT_NE(h, 0);
    EXPECT_GT(Clock.NowMs() - start, 1000);
    EXPECT_LE(Clock.NowMs() - start, 1002);
    EXPECT_EQ(ValueOf(AppMutexName), 0);

    // Given back by its holder, the next attempt succeeds; the failed handle is replaced.
    sem_post(other);
    EXPECT_TRUE(AcquireNamedMutex(h, QString::fromLatin1(AppMutexName), 1000, true));
    ReleaseNamedMutex(h);
    EXPECT_EQ(ValueOf(AppMutexName), 1);
    sem_close(other);
}

TEST_F(NamedObjects, ClosingTheLastHandleOfAHeldMutexGivesItBack)
{
    KernelHandle h = 0;
    ASSERT_TRUE(AcquireNamedMutex(h, QString::fromLatin1(AppMutexName), 1000, false));
    EXPECT_EQ(ValueOf(AppMutexName), 0);
    CloseNamedHandle(h);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(ValueOf(AppMutexName), 1);
}

} // namespace
