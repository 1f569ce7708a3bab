/*
 * Hands the table read and each deletion straight to NeighbourTable::Read and
 * RtNetlink::DeleteNeighbour, returning their results unchanged.
 */
#include "ping/NeighbourSource.h"

#include "platform/netinfo/RtNetlink.h"

bool SystemNeighbourSource::Read(std::vector<NeighbourTable::Entry>& entries)
{
    return NeighbourTable::Read(entries);
}

bool SystemNeighbourSource::Delete(const NeighbourTable::Entry& entry)
{
    return RtNetlink::DeleteNeighbour(entry.InterfaceIndex, entry.Address);
}
