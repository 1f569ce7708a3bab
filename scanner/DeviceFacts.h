#pragma once
// What one probe of a host learned, fact by fact, before anything is guessed from it. Each probe
// step fills its own part; the guesses (DeviceGuess) and the device record are made from the whole.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct WebFacts {
    bool Answered = false; // a well-formed HTTP response head came back
    int StatusCode = 0;
    QString Server;        // the Server header
    QString Title;         // the page's <title>
    QString Realm;         // the realm of a login prompt
    QString Location;      // where a redirect points
};

struct DeviceFacts {
    QString Address; // dotted quad

    // ICMP echo.
    bool PingAnswered = false;
    int PingAttempts = 0;
    int PingMs = -1;  // round trip of the answer
    int PingTtl = -1; // time to live of the answer as it arrived

    // The neighbour table and the vendor of the hardware address.
    QString Mac;        // "AA-BB-CC-DD-EE-FF", "" when unknown
    QString MacVendor;  // "" when the prefix is not registered

    // NetBIOS node status.
    bool NetBiosAnswered = false;
    QString NetBiosName;  // the computer's unique name
    QString NetBiosGroup; // its workgroup or domain
    QString NetBiosUser;  // a logged-on user's messenger name, "" when none
    bool NetBiosIsDomain = false;         // the group registers a domain name (<1C>)
    bool NetBiosIsDomainController = false; // the host registers the domain master browser name (<1B>)

    // Names from DNS and multicast DNS.
    QStringList ReverseNames; // PTR names, without the trailing dot
    QString MulticastName;    // the host's own .local name, without the trailing dot
    QStringList NameAddresses; // other addresses the host gave for its own name over multicast DNS

    // TCP service ports.
    std::vector<std::uint16_t> OpenPorts; // in the order they were tried
    QStringList OpenPortTexts;            // "80-HTTP"
    bool AnyPortAnswer = false;           // some port accepted or refused
    bool Firewalled = false;              // some ports answered while others stayed silent

    // Services that speak.
    WebFacts Http;
    WebFacts Https;
    bool SshAnswered = false;
    QString SshSoftware; // "OpenSSH_9.2p1"
    QString SshComments; // "Debian-2+deb12u3"

    // SNMP system group.
    bool SnmpAnswered = false;
    QString SysDescr;
    QString SysObjectId; // dotted decimal
    QString SysName;
    std::int64_t SysUpTimeTicks = -1; // hundredths of a second, -1 when unknown
};
