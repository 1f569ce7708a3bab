#pragma once
// The network lab built by tests/lab/lab: names and addresses lab tests use, and entering its scanner
// namespace. Lab tests call QUARVELIN_REQUIRE_LAB() first; without the lab they skip with the reason.
// A test of one of the lab's daemons calls QUARVELIN_REQUIRE_LAB_SERVICE(service) instead: the lab
// leaves out a daemon whose Debian package is missing, and its tests skip.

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

// "198.51.100.host"
std::string Address(int host);

// Services on lab hosts.
constexpr const char* Workgroup = "LABGROUP";
constexpr int NetBIOSResponderHost = 20; // tests/lab/netbios_responder, as computer LABHOST20
constexpr int WebHost = 21;              // HTTP on port 80
constexpr int TlsWebHost = 22;           // HTTPS on port 443, self-signed certificate
constexpr int NmbdHost = 23;             // Samba's nmbd
constexpr const char* NmbdName = "LABNMBD23";
// snmpd on UDP 161; a request with any other community, "public" included, gets no answer.
constexpr int SnmpHost = 24;
constexpr const char* SnmpCommunity = "labcommunity";
constexpr const char* SnmpSysName = "lab-snmp-24";
constexpr const char* SnmpSysDescrStart = "Linux";
constexpr const char* SnmpSysContact = "Lab Admin <admin@lab.test>";
constexpr const char* SnmpSysLocation = "Quarvelin test lab, host 24";
constexpr int SshHost = 25; // OpenSSH's sshd on port 22; nobody may log in
// dnsmasq, the scanner namespace's resolver. It holds A and PTR records HostName(n) for the lab's
// hosts but FirstUnnamed..LastUnnamed, and "scanner", "rt" and "rt2" in Domain; any other name, and
// the address of an unnamed host, gets "no such name" at once.
constexpr int DnsHost = 26;
constexpr const char* Domain = "lab.test";
constexpr int FirstUnnamed = 30;
constexpr int LastUnnamed = 39;
std::string HostName(int host); // "h<host>.lab.test"
// tests/lab/hostile_responder: on UDP 137 a malformed, then an oversized node-status answer (computer
// HostileName in Workgroup); on UDP 5353 two DNS answers, one of pointer loops, one of oversized names;
// on UDP 161 two SNMP answers whose lengths overflow; on TCP 80 headers that never end; on TCP 22 an
// accepted connection that never hears a byte.
constexpr int HostileHost = 27;
constexpr const char* HostileName = "HOSTILE27";

enum class Service { Nmbd, Snmpd, Sshd, Dnsmasq };
// Empty when the service's program is installed; else why its tests skip.
std::string MissingService(Service service);

// Moves the calling thread into the scanner namespace; call before any other thread starts.
// Returns false, and remembers why, when the lab is not up or we may not enter it.
// Like "ip netns exec", it also gives the process a mount namespace of its own in which the lab's
// resolv.conf stands for /etc/resolv.conf, so name lookups go to the lab's name server.
bool EnterScannerNamespace();
bool Entered();
const std::string& SkipReason();
// Empty when lookups go to the lab's name server; else why they do not.
const std::string& ResolverMissing();

} // namespace Lab

#define QUARVELIN_REQUIRE_LAB()                                                                                       \
    do {                                                                                                              \
        if (!Lab::Entered())                                                                                          \
            GTEST_SKIP() << Lab::SkipReason();                                                                        \
    } while (false)

#define QUARVELIN_REQUIRE_LAB_SERVICE(service)                                                                        \
    do {                                                                                                              \
        QUARVELIN_REQUIRE_LAB();                                                                                      \
        if (const std::string missing = Lab::MissingService(service); !missing.empty())                               \
            GTEST_SKIP() << missing;                                                                                  \
    } while (false)
