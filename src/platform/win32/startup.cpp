// Process start-up on Windows.
//
// The C run-time's start-up code splits the command line into arguments.
// It must not expand wildcards: "*" and "?" in the argument are part of the
// one name the report is about, which then cannot be opened.

extern "C" {
int _dowildcard = 0;
}
