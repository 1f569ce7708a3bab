#pragma once
// How far a reader of a stream protocol got with the bytes received so far.

enum class ReadState {
    // Everything the reader needs is there.
    Complete,
    // Nothing wrong yet, but the bytes end before the reader is done: read more and ask again.
    Incomplete,
    // The bytes cannot become a valid reply however many more arrive.
    Malformed,
};
