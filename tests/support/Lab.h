#pragma once
// The network lab built by tests/lab/lab: names and addresses lab tests use, and entering its scanner
// namespace. Lab tests call QUARVELIN_REQUIRE_LAB() first; without the lab they skip with the reason.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Lab {

constexpr const char* ScannerNamespace = "qv-scan";

// Addresses in host byte order.
constexpr std::uint32_t Net(int host) { return 0xC6336400u | std::uint32_t(host); }   // 198.51.100.host
constexpr std::uint32_t Empty(int host) { return 0xCB007100u | std::uint32_t(host); } // 203.0.113.host
constexpr std::uint32_t Scanner = Net(1);
constexpr int FirstAnswering = 10; // .10 to .39 answer ARP and ping
constexpr int LastAnswering = 39;
constexpr int FirstSilent = 50; // .50 to .54 answer ARP, ignore ping
constexpr int LastSilent = 54;
constexpr std::uint32_t Router = Net(254);      // default gateway of the scanner
constexpr std::uint32_t LoopRouter = Net(253);  // routes 192.0.2.128/25 back to Router
constexpr std::uint32_t NoRouteAddress = 0xC0000205u;  // 192.0.2.5: Router has no route to it
constexpr std::uint32_t LoopingAddress = 0xC00002C8u; // 192.0.2.200: loops between the routers

// Moves the calling thread into the scanner namespace; call before any other thread starts.
// Returns false, and remembers why, when the lab is not up or we may not enter it.
bool EnterScannerNamespace();
bool Entered();
const std::string& SkipReason();

} // namespace Lab

#define QUARVELIN_REQUIRE_LAB()                                                                                       \
    do {                                                                                                              \
        if (!Lab::Entered())                                                                                          \
            GTEST_SKIP() << Lab::SkipReason();                                                                        \
    } while (false)
