// The anchor of the tests' precompiled headers: a target needs a file to
// make them from.
