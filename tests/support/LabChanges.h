#pragma once
// Changes a lab test makes to the scanner's side of the lab, and putting the lab back. The lab lives
// as long as the whole ctest run and every lab test after this one expects it as tests/lab/lab built
// it, so a change is undone however its test ends:
// - a Change undoes itself when it goes out of scope: a passing test, a failed EXPECT, an ASSERT that
//   returns early and an exception all leave the lab as it was;
// - a test process that dies (a crash, a timeout's kill) runs no destructor, so the next lab test
//   puts back what is missing before it starts (MendScanner, run before every lab test by the lab
//   tests' main and by LabTest's SetUp).

#include "support/Lab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lab {

constexpr const char* ScannerLink = "lab0"; // the scanner's veth into the lab's bridge

// The scanner's own addresses, one on each lab network, as tests/lab/lab gives them.
struct OwnAddress {
    const char* Address;
    int PrefixLength;
};
inline constexpr OwnAddress ScannerAddresses[] = {{"198.51.100.1", 24}, {"203.0.113.1", 24}};

// Runs `ip` with these arguments in the scanner namespace; its exit status, or -1 when it did not run.
int Ip(const std::vector<std::string>& arguments);

// One change to the lab: `ip` arguments that make it, made at once, and those that undo it, run when
// the Change goes. Undone only when it was made.
class Change {
public:
    Change(std::vector<std::string> make, std::vector<std::string> undo);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    bool Made() const { return MadeStatus == 0; }

private:
    std::vector<std::string> Undo;
    int MadeStatus = -1;
};

// The scanner's own address on one lab network ("203.0.113.1/24"), off ScannerLink while it lives.
Change TakeOffOwnAddress(const std::string& addressWithPrefix);
// A permanent neighbour entry on ScannerLink while it lives.
Change PermanentNeighbour(const std::string& address, const std::string& hardwareAddress);

// Neighbour entries on ScannerLink for the hosts `first` to `last` of `prefix` ("203.0.113."), in
// state `nud` ("incomplete", "failed", or "stale" with `hardwareAddress`), as a scan of a network the
// scanner reached directly leaves them behind; deleted when this goes. The kernel collects failed
// entries when the machine's neighbour table is crowded, so only the others are sure to stay.
class LeftoverNeighbours {
public:
    LeftoverNeighbours(const std::string& prefix, int first, int last, const std::string& nud,
                       const std::string& hardwareAddress = {});
    ~LeftoverNeighbours();
    LeftoverNeighbours(const LeftoverNeighbours&) = delete;
    LeftoverNeighbours& operator=(const LeftoverNeighbours&) = delete;

    bool Made() const { return MadeStatus == 0; }

private:
    std::vector<std::string> Undo; // one `ip` command line each
    int MadeStatus = -1;
};

// Puts the scanner's side of the lab back as built, for what a lab test may change: its own
// addresses, and no permanent neighbour entries (the lab makes none). Tells on stderr what it put
// back. Returns what is still not as built; empty when all is well or the lab is not entered.
std::string MendScanner();

// A fixture for lab tests: skips without the lab, puts back what an earlier test left changed, and
// fails at once when the scanner's side of the lab is still not as built, instead of failing later
// for a reason that is not the test's own. Base is ::testing::Test or a ::testing::TestWithParam.
template <class Base = ::testing::Test>
class LabTest : public Base {
protected:
    void SetUp() override
    {
        QUARVELIN_REQUIRE_LAB();
        const std::string wrong = MendScanner();
        ASSERT_TRUE(wrong.empty()) << wrong;
    }
};

} // namespace Lab
