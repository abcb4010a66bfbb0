// The layer names the program in its message window; the plug-in defines
// this record, the unit tests do not link the plug-in.
extern "C" const char __tap_program_name__[64] = "Chronavel v0.05";
