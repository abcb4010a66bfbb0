// The layer names the program in its message window; the plug-in defines
// this record, the benchmarks link the layer without the plug-in.
extern "C" const char __tap_program_name__[64] = "Chronavel bench";
