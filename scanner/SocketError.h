#pragma once
// What a socket error says of the peer: a reset (the port is closed), no way to the host, or
// nothing yet. `Kind` is any outcome type with the members Refused, Unreachable and Silent.

#include <cerrno>

template <class Kind>
Kind KindOfSocketError(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return Kind::Refused;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return Kind::Unreachable;
    default:
        return Kind::Silent;
    }
}
