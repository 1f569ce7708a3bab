// The one source of a precompiled header's host target (cmake/QuarvelinTargets.cmake): the header
// is compiled for it and reused by every target of ours.
